# SPDX-FileCopyrightText: 2026 The usbio2-list authors
# SPDX-License-Identifier: MIT
#
# Read by cpack before it packs a cross build (CPACK_PROJECT_CONFIG_FILE): dpkg-shlibdeps, run
# by cpack, takes the architecture it resolves the binary's libraries for from the
# environment.
set(ENV{DEB_HOST_ARCH} ${CPACK_DEBIAN_PACKAGE_ARCHITECTURE})
