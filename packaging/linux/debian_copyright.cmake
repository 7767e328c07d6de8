# SPDX-FileCopyrightText: 2026 The usbio2-list authors
# SPDX-License-Identifier: MIT

# usbio2_debian_copyright(TEMPLATE LICENSE OUTPUT): the package's copyright file from TEMPLATE,
# its comment lines left out, with the licence text of LICENSE (what follows its last copyright
# line) as the continuation lines of the License paragraph: each line indented by a space, an
# empty line written as " .". The licence is written once, in LICENSE.
function(usbio2_debian_copyright template license output)
  file(STRINGS ${license} lines)
  set(text "")
  foreach(line IN LISTS lines)
    if(line MATCHES "^Copyright")
      set(text "")
    elseif(line STREQUAL "")
      if(NOT text STREQUAL "")
        string(APPEND text " .\n")
      endif()
    else()
      string(APPEND text " ${line}\n")
    endif()
  endforeach()
  string(REGEX REPLACE "( \\.\n)+$" "" text "${text}")
  string(REGEX REPLACE "\n$" "" USBIO2_LICENSE_TEXT "${text}")
  if(USBIO2_LICENSE_TEXT STREQUAL "")
    message(FATAL_ERROR "${license}: no licence text after its copyright line")
  endif()
  file(READ ${template} form)
  string(REGEX REPLACE "^(#[^\n]*\n)+" "" form "${form}")
  file(CONFIGURE OUTPUT ${output} CONTENT "${form}" @ONLY)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${template} ${license})
endfunction()
