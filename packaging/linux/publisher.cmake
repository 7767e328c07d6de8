# SPDX-FileCopyrightText: 2026 The usbio2-list authors
# SPDX-License-Identifier: MIT
#
# What only whoever publishes the packages knows, each a cache variable that scripts/release
# passes on (docs/releasing.md); every one is checked here, so that a wrong value stops the
# configuration instead of reaching a package.

# The maintainer: the control file's Maintainer, the changelog's signature and the man pages'
# address for bug reports. The default names nobody.
set(USBIO2_MAINTAINER "usbio2-list maintainers <maintainers@usbio2-list.invalid>"
    CACHE STRING "Name <address> of the package's maintainer")
if(NOT USBIO2_MAINTAINER MATCHES "^[^<>]+ <([^<>@ ]+@[^<>@ ]+)>$")
  message(FATAL_ERROR "USBIO2_MAINTAINER is not \"Name <address>\": ${USBIO2_MAINTAINER}")
endif()
set(USBIO2_MAINTAINER_ADDRESS ${CMAKE_MATCH_1})

# The home page: the control file's Homepage and the AppStream metainfo's homepage URL. Empty
# unless given, and then neither is written: there is no page to invent. https only, and
# nothing that would need quoting in a control file or XML (blanks, quotes, angle brackets,
# backslashes).
set(USBIO2_HOMEPAGE "" CACHE STRING "https:// URL of the package's home page (empty: none)")
set(url_form "^https://[A-Za-z0-9][-A-Za-z0-9.]*(:[0-9]+)?(/[^ \t\r\n\"'<>\\\\]*)?$")
if(NOT USBIO2_HOMEPAGE STREQUAL "" AND NOT USBIO2_HOMEPAGE MATCHES "${url_form}")
  message(FATAL_ERROR "USBIO2_HOMEPAGE is not an https:// URL without blanks or quotes: "
                      "\"${USBIO2_HOMEPAGE}\"")
endif()
