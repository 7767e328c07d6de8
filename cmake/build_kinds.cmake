# SPDX-FileCopyrightText: 2026 The usbio2-list authors
# SPDX-License-Identifier: MIT
# The compile flags that belong to a kind of build, each set stated here once. The folder that
# builds a target applies its kind to it; no folder sets the flags of another folder's targets.
# The sanitizers are the host-asan preset's.

# A CRT-free Windows image (the exe, the test DLLs, the benchmarks' floors): nothing may call
# into the C++ runtime, so no exceptions, no RTTI, no unwind tables, no stack probes and no
# guarded statics; and no build folder inside, so that clean builds give the same bytes.
set(USBIO2_CRT_FREE_FLAGS
  -fno-exceptions -fno-rtti -fno-asynchronous-unwind-tables -fno-unwind-tables
  -fno-stack-protector -fno-threadsafe-statics -mno-stack-arg-probe
  "-ffile-prefix-map=${CMAKE_SOURCE_DIR}=.")

# The Linux tool calls nothing of the C++ runtime: without exceptions and RTTI it links against
# the C library alone. It is hardened as Debian builds its packages (dpkg-buildflags with
# hardening=+all on Debian 12): checked string and memory calls, a stack protector, format
# strings checked, a position-independent program, and its relocations read-only and all bound
# at start.
set(USBIO2_LINUX_TOOL_FLAGS -fno-exceptions -fno-rtti "-ffile-prefix-map=${CMAKE_SOURCE_DIR}=."
  -D_FORTIFY_SOURCE=2 -Wdate-time -fstack-protector-strong -Wformat -Werror=format-security
  -fPIE)
set(USBIO2_LINUX_TOOL_LINK_FLAGS -pie -Wl,-z,relro -Wl,-z,now)

# usbio2_crt_free(TARGET...): every object of the targets goes into a CRT-free image.
function(usbio2_crt_free)
  foreach(target IN LISTS ARGN)
    target_compile_options(${target} PRIVATE ${USBIO2_CRT_FREE_FLAGS})
  endforeach()
endfunction()

# usbio2_linux_tool(TARGET...): every object of the targets goes into the Linux tool.
function(usbio2_linux_tool)
  foreach(target IN LISTS ARGN)
    target_compile_options(${target} PRIVATE ${USBIO2_LINUX_TOOL_FLAGS})
    target_link_options(${target} PRIVATE ${USBIO2_LINUX_TOOL_LINK_FLAGS})
  endforeach()
endfunction()

# usbio2_shipped(TARGET...): code that every configuration builds goes into what it ships: the
# exe in a Windows build, the Linux tool in preset linux. A host build ships nothing, and its
# tests run the code as the compiler leaves it.
function(usbio2_shipped)
  if(CMAKE_SYSTEM_NAME STREQUAL "Windows")
    usbio2_crt_free(${ARGN})
  elseif(USBIO2_PLATFORM STREQUAL "linux")
    usbio2_linux_tool(${ARGN})
  endif()
endfunction()

# usbio2_fuzz_coverage(TARGET...): libFuzzer's coverage instrumentation, for the code whose
# branches the fuzzer should steer towards (preset host-asan, clang).
function(usbio2_fuzz_coverage)
  foreach(target IN LISTS ARGN)
    target_compile_options(${target} PRIVATE -fsanitize=fuzzer-no-link)
  endforeach()
endfunction()
