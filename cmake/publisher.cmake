# SPDX-FileCopyrightText: 2026 The usbio2-list authors
# SPDX-License-Identifier: MIT
#
# What only whoever publishes the release knows, each a cache variable that scripts/release
# passes to every configuration, Windows' and Linux' alike (docs/releasing.md, "The publisher's
# facts"). Each is checked here, before the compilers are looked for, so that a wrong value
# stops the configuration at once instead of reaching a download. The home page, the publisher
# and the download base are empty unless given: there is nothing to invent, and the files then
# name none.
#
# scripts/release refuses the same values before it builds anything; in script mode this file
# checks the values given with -D, for the tests that hold the two against each other:
#   cmake [-DUSBIO2_PUBLISHER=NAME] [-DUSBIO2_HOMEPAGE=URL] [-DUSBIO2_DOWNLOAD_URL=BASE]
#         -P cmake/publisher.cmake

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  cmake_policy(VERSION 3.18...3.25)  # as the project's; a script starts with none
endif()

# usbio2_odd_characters(VALUE OUT): OUT is true when VALUE holds a control character (C0, DEL,
# C1) or a blank other than the ASCII space (no-break, ideographic and the other Unicode
# spaces), as found in its UTF-8 bytes. CMake's regular expressions see bytes, so the bytes
# are matched as two-digit hex numbers, each between spaces; scripts/release matches the same
# expression on the same form.
function(usbio2_odd_characters value out)
  string(HEX "${value}" hex)
  string(REGEX REPLACE "(..)" "\\1 " hex "${hex}")
  if(" ${hex}" MATCHES
     " (0[0-9a-f]|1[0-9a-f]|7f|c2 [89][0-9a-f]|c2 a0|e1 9a 80|e2 80 (8[0-9a]|a[89f])|e2 81 9f|e3 80 80) ")
    set(${out} TRUE PARENT_SCOPE)
  else()
    set(${out} FALSE PARENT_SCOPE)
  endif()
endfunction()

# The maintainer: the Debian control file's Maintainer, the changelog's signature and the man
# pages' address for bug reports. The default names nobody.
set(USBIO2_MAINTAINER "usbio2-list maintainers <maintainers@usbio2-list.invalid>"
    CACHE STRING "Name <address> of the package's maintainer")
if(NOT USBIO2_MAINTAINER MATCHES "^[^<>]+ <([^<>@ ]+@[^<>@ ]+)>$")
  message(FATAL_ERROR "USBIO2_MAINTAINER is not \"Name <address>\": ${USBIO2_MAINTAINER}")
endif()
set(USBIO2_MAINTAINER_ADDRESS ${CMAKE_MATCH_1})

# The addresses: https only, with a host, and nothing that would need quoting in a control
# file, XML, YAML or a man page (blanks, quotes, angle brackets, backslashes, control
# characters).
set(url_form "^https://[A-Za-z0-9][-A-Za-z0-9.]*(:[0-9]+)?(/[^ \"'<>\\\\]*)?$")

# The home page: the packages' Homepage field and AppStream URL, the man pages, the zip's
# texts (where the newest release is, and the signing key's fingerprint) and the manifests.
set(USBIO2_HOMEPAGE "" CACHE STRING "https:// URL of the home page (empty: none)")
usbio2_odd_characters("${USBIO2_HOMEPAGE}" odd)
if(NOT USBIO2_HOMEPAGE STREQUAL "" AND (odd OR NOT USBIO2_HOMEPAGE MATCHES "${url_form}"))
  message(FATAL_ERROR "USBIO2_HOMEPAGE is not an https:// URL without blanks or quotes: "
                      "\"${USBIO2_HOMEPAGE}\"")
endif()

# The download base: the https address the zip and SHA256SUMS of each version are published
# under, "{version}" standing for the version. The zip's texts name it with this build's
# version filled in.
set(USBIO2_DOWNLOAD_URL "" CACHE STRING
    "https:// address of each version's downloads, {version} where the version goes (empty: none)")
usbio2_odd_characters("${USBIO2_DOWNLOAD_URL}" odd)
if(NOT USBIO2_DOWNLOAD_URL STREQUAL "")
  if(odd OR NOT USBIO2_DOWNLOAD_URL MATCHES "${url_form}")
    message(FATAL_ERROR "USBIO2_DOWNLOAD_URL is not an https:// URL without blanks or quotes: "
                        "\"${USBIO2_DOWNLOAD_URL}\"")
  endif()
  string(FIND "${USBIO2_DOWNLOAD_URL}" "{version}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "USBIO2_DOWNLOAD_URL has no {version}: \"${USBIO2_DOWNLOAD_URL}\"")
  endif()
endif()

# The publisher's name, whose part in winget's identifier PUBLISHER.usbio2-list is the name
# without its spaces: 2 to 32 characters (not bytes: counted from the UTF-8 bytes that start
# one), none of . \ / : * ? " < > |, no other blank and no control character.
set(USBIO2_PUBLISHER "" CACHE STRING "The publisher's name (empty: none)")
if(NOT USBIO2_PUBLISHER STREQUAL "")
  string(REPLACE " " "" part "${USBIO2_PUBLISHER}")
  string(HEX "${part}" hex)
  string(REGEX MATCHALL ".." bytes "${hex}")
  list(FILTER bytes EXCLUDE REGEX "^[89ab]")
  list(LENGTH bytes characters)
  usbio2_odd_characters("${part}" odd)
  if(odd OR characters LESS 2 OR characters GREATER 32 OR part MATCHES "[.\\\\/:*?\"<>|]")
    message(FATAL_ERROR "USBIO2_PUBLISHER cannot form winget's identifier "
                        "PUBLISHER.usbio2-list: \"${USBIO2_PUBLISHER}\": 2 to 32 characters "
                        "besides spaces, none of . \\ / : * ? \" < > | or control characters")
  endif()
endif()
