# SPDX-FileCopyrightText: 2026 The usbio2-list authors
# SPDX-License-Identifier: MIT
# Run by cpack once it has packed the zip (CPACK_POST_BUILD_SCRIPTS): packs it again, the same
# bytes from any clean build, as sorted_zip.py says.
foreach(archive IN LISTS CPACK_PACKAGE_FILES)
  execute_process(
    COMMAND ${CPACK_USBIO2_PYTHON} ${CPACK_USBIO2_SOURCE_DIR}/packaging/windows/sorted_zip.py
            ${archive} ${CPACK_TEMPORARY_DIRECTORY} ${CPACK_PACKAGE_FILE_NAME}
            ${CPACK_USBIO2_SOURCE_DIR}
    RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "could not pack ${archive} again")
  endif()
endforeach()
