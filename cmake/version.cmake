# SPDX-FileCopyrightText: 2026 The usbio2-list authors
# SPDX-License-Identifier: MIT
#
# The build's version, read from CHANGELOG.md by CMake alone (the tool builds on a board with
# neither Python nor git). CHANGELOG.md's newest release, the first "## [X.Y.Z] - YYYY-MM-DD"
# heading below "## [Unreleased]", is what a tree builds while nothing is listed under
# Unreleased. Once a list item ("- " or "* " at a line's start) stands there, the tree is no
# longer that release and builds X.Y.(Z+1)~dev: dpkg sorts it after X.Y.Z and before any
# release that follows, and no release ever carries it.
#
# usbio2_version(CHANGELOG PROJECT_VERSION) sets, in the caller's scope:
#   USBIO2_VERSION             the version that every file name and version field carries
#   USBIO2_VERSION_PRERELEASE  TRUE between releases, else FALSE
#   USBIO2_VERSION_NUMERIC     the four numbers of Windows' version resource: X.Y.Z.0 for the
#                              release, X.Y.Z.1 between releases (after X.Y.Z, before the next
#                              release's .0, never a release's number)
#   USBIO2_VERSION_DATE        the files' date, YYYY-MM-DD (man pages, Debian changelog): the
#                              release's; between releases the day of SOURCE_DATE_EPOCH (the
#                              commit scripts/release builds) when it is set and not earlier,
#                              else the release's, so that no build reads the clock
#   USBIO2_RELEASE_VERSION, USBIO2_RELEASE_DATE   the newest release's
# and stops the configuration when the newest release heading is missing or malformed, or when
# PROJECT_VERSION (project() in CMakeLists.txt) is not the newest release.
#
# In script mode it prints them as NAME=VALUE lines, for scripts/release and the tests:
#   cmake -DCHANGELOG=CHANGELOG.md [-DPROJECT_VERSION=X.Y.Z] -P cmake/version.cmake

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  cmake_policy(VERSION 3.18...3.25)  # as the project's; a script starts with none
endif()

function(usbio2_version changelog project_version)
  file(READ "${changelog}" text)
  # Every line, the first too, starts after a "\n"; CMake's regular expressions know no lines.
  string(REPLACE "\r" "" text "\n${text}")
  set(prerelease FALSE)
  set(heading "")
  while(TRUE)
    string(FIND "${text}" "\n## " at)
    if(at EQUAL -1)
      break()
    endif()
    math(EXPR at "${at} + 1")
    string(SUBSTRING "${text}" ${at} -1 text)
    string(FIND "${text}" "\n" end)
    if(end EQUAL -1)
      string(LENGTH "${text}" end)
    endif()
    string(SUBSTRING "${text}" 0 ${end} heading)
    if(NOT heading MATCHES "^## \\[Unreleased\\] *$")
      break()
    endif()
    set(heading "")
    # The section runs to the next heading of its level.
    string(SUBSTRING "${text}" ${end} -1 text)
    string(FIND "${text}" "\n## " next)
    string(SUBSTRING "${text}" 0 ${next} section)
    if(section MATCHES "\n[-*] ")
      set(prerelease TRUE)
    endif()
  endwhile()

  if(heading STREQUAL "")
    message(FATAL_ERROR "${changelog} has no release heading \"## [X.Y.Z] - YYYY-MM-DD\"")
  endif()
  set(number "(0|[1-9][0-9]*)")
  set(month "(0[1-9]|1[0-2])")
  set(day "(0[1-9]|[12][0-9]|3[01])")
  if(NOT heading MATCHES
     "^## \\[${number}\\.${number}\\.${number}\\] - ([0-9][0-9][0-9][0-9]-${month}-${day}) *$")
    message(FATAL_ERROR "${changelog}: the newest release heading \"${heading}\" is not "
                        "\"## [X.Y.Z] - YYYY-MM-DD\"")
  endif()
  set(major ${CMAKE_MATCH_1})
  set(minor ${CMAKE_MATCH_2})
  set(patch ${CMAKE_MATCH_3})
  set(released ${major}.${minor}.${patch})
  set(released_on ${CMAKE_MATCH_4})
  if(NOT project_version STREQUAL "" AND NOT project_version STREQUAL released)
    message(FATAL_ERROR "${changelog}'s newest release is ${released}, project() in "
                        "CMakeLists.txt says ${project_version}: a release sets both "
                        "(docs/releasing.md, \"Version numbers\")")
  endif()

  set(date ${released_on})
  if(prerelease)
    math(EXPR next "${patch} + 1")
    set(version ${major}.${minor}.${next}~dev)
    set(numeric ${released}.1)
    if(DEFINED ENV{SOURCE_DATE_EPOCH})
      if(NOT "$ENV{SOURCE_DATE_EPOCH}" MATCHES "^[0-9]+$")
        message(FATAL_ERROR "SOURCE_DATE_EPOCH is not a count of seconds: "
                            "$ENV{SOURCE_DATE_EPOCH}")
      endif()
      # string(TIMESTAMP) takes SOURCE_DATE_EPOCH, when set, for the current time.
      string(TIMESTAMP built_on "%Y-%m-%d" UTC)
      if(built_on STRGREATER date)
        set(date ${built_on})
      endif()
    endif()
  else()
    set(version ${released})
    set(numeric ${released}.0)
  endif()

  set(USBIO2_VERSION ${version} PARENT_SCOPE)
  set(USBIO2_VERSION_PRERELEASE ${prerelease} PARENT_SCOPE)
  set(USBIO2_VERSION_NUMERIC ${numeric} PARENT_SCOPE)
  set(USBIO2_VERSION_DATE ${date} PARENT_SCOPE)
  set(USBIO2_RELEASE_VERSION ${released} PARENT_SCOPE)
  set(USBIO2_RELEASE_DATE ${released_on} PARENT_SCOPE)
endfunction()

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  if(NOT DEFINED CHANGELOG)
    message(FATAL_ERROR "usage: cmake -DCHANGELOG=FILE [-DPROJECT_VERSION=X.Y.Z] -P "
                        "${CMAKE_CURRENT_LIST_FILE}")
  endif()
  usbio2_version("${CHANGELOG}" "${PROJECT_VERSION}")
  foreach(name USBIO2_VERSION USBIO2_VERSION_PRERELEASE USBIO2_VERSION_NUMERIC
               USBIO2_VERSION_DATE USBIO2_RELEASE_VERSION USBIO2_RELEASE_DATE)
    execute_process(COMMAND "${CMAKE_COMMAND}" -E echo "${name}=${${name}}")
  endforeach()
endif()
