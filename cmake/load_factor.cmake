# SPDX-FileCopyrightText: 2026 The usbio2-list authors
# SPDX-License-Identifier: MIT
#
# The load factor: USBIO2_LOAD_FACTOR in the environment (a number >= 1, default 1), which
# multiplies every wait of the harness on a busy machine. Its one reader, guest/deadline.sh,
# reads and checks it when the tree is configured, for the tests' TIMEOUTs, and each test with
# a TIMEOUT is given the factor it was configured with: set it when configuring (scripts/test
# configures every suite before it tests it).
execute_process(
  COMMAND sh -c ". \"$0\" && deadline_factor && echo \"$deadline_milli\""
          ${CMAKE_CURRENT_LIST_DIR}/../guest/deadline.sh
  OUTPUT_VARIABLE usbio2_load_factor ERROR_VARIABLE usbio2_load_factor_error
  RESULT_VARIABLE usbio2_load_factor_status OUTPUT_STRIP_TRAILING_WHITESPACE)
if(NOT usbio2_load_factor_status EQUAL 0)
  message(FATAL_ERROR "${usbio2_load_factor_error}")
endif()
# The factor as given, and in thousandths for CMake's integer arithmetic.
string(REPLACE "\n" ";" usbio2_load_factor "${usbio2_load_factor}")
list(GET usbio2_load_factor 0 USBIO2_LOAD_FACTOR)
list(GET usbio2_load_factor 1 USBIO2_LOAD_FACTOR_THOUSANDTHS)

# usbio2_test_timeout(TEST SECONDS): TEST's ctest TIMEOUT, SECONDS times the load factor
# (rounded up), and the factor in TEST's environment, whatever the one ctest was started with,
# so that the harness's waits in TEST scale as its TIMEOUT did. SECONDS must exceed the
# harness's own budget for the test, so that the harness's message, not ctest's kill, ends a
# slow run.
function(usbio2_test_timeout test seconds)
  math(EXPR scaled "(${seconds} * ${USBIO2_LOAD_FACTOR_THOUSANDTHS} + 999) / 1000")
  set_tests_properties(${test} PROPERTIES TIMEOUT ${scaled})
  set_property(TEST ${test} APPEND PROPERTY ENVIRONMENT USBIO2_LOAD_FACTOR=${USBIO2_LOAD_FACTOR})
endfunction()
