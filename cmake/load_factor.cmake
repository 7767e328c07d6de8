# SPDX-FileCopyrightText: 2026 The usbio2-list authors
# SPDX-License-Identifier: MIT
#
# The load factor: USBIO2_LOAD_FACTOR in the environment (a whole number from 1 to 9999,
# default 1), which multiplies every wait of the harness on a busy machine. Its one reader,
# guest/deadline.py, reads and checks it when the tree is configured, for the tests' TIMEOUTs,
# and each test with a TIMEOUT is given the factor it was configured with: set it when
# configuring (scripts/test configures every suite before it tests it). The tool alone, as a
# user builds it on the board with CMake and a compiler, has no test to time and may have no
# Python: its factor is 1.
if(Python3_Interpreter_FOUND)
  execute_process(
    COMMAND ${USBIO2_PYTHON} -m guest.deadline
    OUTPUT_VARIABLE USBIO2_LOAD_FACTOR ERROR_VARIABLE usbio2_load_factor_error
    RESULT_VARIABLE usbio2_load_factor_status OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT usbio2_load_factor_status EQUAL 0)
    message(FATAL_ERROR "${usbio2_load_factor_error}")
  endif()
else()
  set(USBIO2_LOAD_FACTOR 1)
endif()

# usbio2_test_timeout(TEST SECONDS): TEST's ctest TIMEOUT, SECONDS times the load factor, and
# the factor in TEST's environment, whatever the one ctest was started with, so that the
# harness's waits in TEST scale as its TIMEOUT did. SECONDS must exceed the harness's own
# budget for the test, so that the harness's message, not ctest's kill, ends a slow run.
function(usbio2_test_timeout test seconds)
  math(EXPR scaled "${seconds} * ${USBIO2_LOAD_FACTOR}")
  set_tests_properties(${test} PROPERTIES TIMEOUT ${scaled})
  set_property(TEST ${test} APPEND PROPERTY ENVIRONMENT USBIO2_LOAD_FACTOR=${USBIO2_LOAD_FACTOR})
endfunction()
