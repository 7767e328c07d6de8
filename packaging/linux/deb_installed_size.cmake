# SPDX-FileCopyrightText: 2026 The usbio2-list authors
# SPDX-License-Identifier: MIT
# Run by cpack once it has made the Debian package (CPACK_POST_BUILD_SCRIPTS): the package's
# Installed-Size from its files, whatever the file system it was staged on
# (deb_installed_size.py).
foreach(package IN LISTS CPACK_PACKAGE_FILES)
  execute_process(
    COMMAND ${CPACK_USBIO2_PYTHON}
            ${CPACK_USBIO2_SOURCE_DIR}/packaging/linux/deb_installed_size.py ${package}
    RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "could not set the Installed-Size of ${package}")
  endif()
endforeach()
