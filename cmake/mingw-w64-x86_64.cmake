# Cross-compiles for 64-bit Windows with Debian's MinGW-w64 compilers (the
# posix thread model, so that std::thread and std::mutex work).
#
# DUZE_WINDOWS_SDK names the folder of the libraries built for Windows
# (scripts/windows-sdk); headers, libraries and pkg-config files are taken
# from there and from the compiler's own root only.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(DUZE_MINGW_PREFIX x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${DUZE_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${DUZE_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${DUZE_MINGW_PREFIX}-windres)
set(CMAKE_ASM_NASM_COMPILER nasm)

list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES DUZE_WINDOWS_SDK)
set(CMAKE_FIND_ROOT_PATH /usr/${DUZE_MINGW_PREFIX})
if(DUZE_WINDOWS_SDK)
  list(PREPEND CMAKE_FIND_ROOT_PATH ${DUZE_WINDOWS_SDK})
  list(APPEND CMAKE_PREFIX_PATH ${DUZE_WINDOWS_SDK})
  set(ENV{PKG_CONFIG_LIBDIR} "${DUZE_WINDOWS_SDK}/lib/pkgconfig:${DUZE_WINDOWS_SDK}/share/pkgconfig")
  set(ENV{PKG_CONFIG_PATH} "")
  set(ENV{PKG_CONFIG_SYSROOT_DIR} "")
endif()
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
