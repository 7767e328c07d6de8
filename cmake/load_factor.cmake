# SPDX-FileCopyrightText: 2026 The usbio2-list authors
# SPDX-License-Identifier: MIT
#
# The load factor: USBIO2_LOAD_FACTOR in the environment (a number >= 1, default 1), which
# multiplies every wait of the harness (guest/deadline.sh) on a busy machine. It is read when
# the tree is configured, for the tests' TIMEOUTs, and again by each test when it runs: set it
# for both (scripts/test configures every suite before it tests it).
set(USBIO2_LOAD_FACTOR "$ENV{USBIO2_LOAD_FACTOR}")
if(USBIO2_LOAD_FACTOR STREQUAL "")
  set(USBIO2_LOAD_FACTOR 1)
endif()
if(NOT USBIO2_LOAD_FACTOR MATCHES "^([0-9]+)(\\.([0-9]+))?$" OR USBIO2_LOAD_FACTOR LESS 1)
  message(FATAL_ERROR "USBIO2_LOAD_FACTOR is a number >= 1, not '${USBIO2_LOAD_FACTOR}'")
endif()
# The factor in thousandths, for CMake's integer arithmetic.
set(whole ${CMAKE_MATCH_1})
string(SUBSTRING "${CMAKE_MATCH_3}000" 0 3 thousandths)
math(EXPR USBIO2_LOAD_FACTOR_THOUSANDTHS "${whole} * 1000 + 1${thousandths} - 1000")

# usbio2_test_timeout(TEST SECONDS): TEST's ctest TIMEOUT, SECONDS times the load factor
# (rounded up). SECONDS must exceed the harness's own budget for the test, so that the
# harness's message, not ctest's kill, ends a slow run.
function(usbio2_test_timeout test seconds)
  math(EXPR scaled "(${seconds} * ${USBIO2_LOAD_FACTOR_THOUSANDTHS} + 999) / 1000")
  set_tests_properties(${test} PROPERTIES TIMEOUT ${scaled})
endfunction()
