# SPDX-FileCopyrightText: 2026 The usbio2-list authors
# SPDX-License-Identifier: MIT
#
# Cross build of the Linux tool with Debian's cross compilers for the GNU triplet in
# USBIO2_CROSS_TRIPLET (aarch64-linux-gnu, arm-linux-gnueabihf), the target's libraries in
# /usr/TRIPLET. What the build runs for the target (tests, googletest's discovery) goes
# through QEMU's user-mode emulator with that root: binfmt_misc is not relied on.
set(CMAKE_SYSTEM_NAME Linux)
if(NOT USBIO2_CROSS_TRIPLET)
  message(FATAL_ERROR "set USBIO2_CROSS_TRIPLET (aarch64-linux-gnu or arm-linux-gnueabihf)")
endif()
# Passed on to try_compile's own projects, which read this file again.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES USBIO2_CROSS_TRIPLET)

if(USBIO2_CROSS_TRIPLET STREQUAL "aarch64-linux-gnu")
  set(CMAKE_SYSTEM_PROCESSOR aarch64)
  set(usbio2_qemu qemu-aarch64-static)
elseif(USBIO2_CROSS_TRIPLET STREQUAL "arm-linux-gnueabihf")
  set(CMAKE_SYSTEM_PROCESSOR armv7l)
  set(usbio2_qemu qemu-arm-static)
else()
  message(FATAL_ERROR "no cross build for ${USBIO2_CROSS_TRIPLET}")
endif()

set(CMAKE_C_COMPILER ${USBIO2_CROSS_TRIPLET}-gcc)
set(CMAKE_CXX_COMPILER ${USBIO2_CROSS_TRIPLET}-g++)
set(CMAKE_FIND_ROOT_PATH /usr/${USBIO2_CROSS_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The loader comes from /usr/TRIPLET; its C library must too. The target's own libc6 package
# (installed for its gconv modules and symbols) lies in /lib/TRIPLET, which the loader would
# search first, and a loader with another release's libc breaks at the first fork.
find_program(USBIO2_QEMU ${usbio2_qemu} REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR ${USBIO2_QEMU} -L /usr/${USBIO2_CROSS_TRIPLET}
    -E LD_LIBRARY_PATH=/usr/${USBIO2_CROSS_TRIPLET}/lib)
