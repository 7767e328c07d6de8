# SPDX-FileCopyrightText: 2026 The usbio2-list authors
# SPDX-License-Identifier: MIT
# The tests' sample boards (tests/data/boards.tsv) as rows of C++ initializers, so that the
# C++ tests take their identities and "is a unit" from the table the other harnesses read.
# Linking usbio2_sample_boards lets a test include "tests/sample_boards.h".
set(USBIO2_SAMPLE_BOARDS ${CMAKE_SOURCE_DIR}/tests/data/boards.tsv)
set_property(DIRECTORY ${CMAKE_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
  ${USBIO2_SAMPLE_BOARDS})

set(hex "[0-9a-f][0-9a-f][0-9a-f][0-9a-f]")
set(rows "")
file(STRINGS ${USBIO2_SAMPLE_BOARDS} lines)
foreach(line IN LISTS lines)
  if(line MATCHES "^#" OR line MATCHES "^name\t")
    continue()
  endif()
  # A malformed row fails the configuration rather than vanishing from every test.
  if(NOT line MATCHES "^([a-z0-9_]+)\t(${hex})\t(${hex})\t(yes|no)\t[^\t]*$")
    message(FATAL_ERROR "${USBIO2_SAMPLE_BOARDS}: not a board row: '${line}'")
  endif()
  if(CMAKE_MATCH_4 STREQUAL "yes")
    set(unit true)
  else()
    set(unit false)
  endif()
  string(APPEND rows
    "    {\"${CMAKE_MATCH_1}\", 0x${CMAKE_MATCH_2}, 0x${CMAKE_MATCH_3}, ${unit}},\n")
endforeach()

set(USBIO2_GENERATED ${CMAKE_BINARY_DIR}/generated)
file(CONFIGURE OUTPUT ${USBIO2_GENERATED}/tests/sample_boards_rows.inc CONTENT
"// Made by cmake/sample_boards.cmake from tests/data/boards.tsv: edit the table instead.
${rows}")
add_library(usbio2_sample_boards INTERFACE)
target_include_directories(usbio2_sample_boards INTERFACE ${USBIO2_GENERATED})
