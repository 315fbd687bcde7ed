# The 64-bit Windows build (cross-compiled with MinGW-w64, see
# scripts/windows): everything is linked statically, so that the program's
# folder needs no DLL of the compiler's runtime or of the libraries.
add_link_options(-static -static-libgcc -static-libstdc++)

# The libraries come from the Windows SDK folder as static archives: their
# pkg-config files must give the libraries that they use as well.
list(APPEND PKG_CONFIG_ARGN --static)

# The module-music library that the program loads at run time, built as a
# DLL into the SDK (scripts/windows-sdk): it goes beside the test programs
# that play with it (duze_library's MUSIC_TESTS) and to the end-to-end tests.
set(DUZE_MUSIC_DLL "")
if(DUZE_WINDOWS_SDK AND EXISTS ${DUZE_WINDOWS_SDK}/bin/libopenmpt.dll)
  set(DUZE_MUSIC_DLL ${DUZE_WINDOWS_SDK}/bin/libopenmpt.dll)
elseif(DUZE_REQUIRE_MUSIC_LIBRARY)
  message(FATAL_ERROR "DUZE_REQUIRE_MUSIC_LIBRARY is on, but the Windows SDK has no bin/libopenmpt.dll"
                      " (DUZE_WINDOWS_SDK: '${DUZE_WINDOWS_SDK}')")
endif()

# Test programs built for Windows run under Wine when cross-compiling
# (scripts/wine-run sets up a private prefix). Each program runs whole as
# one test, without listing its cases at build time.
if(CMAKE_CROSSCOMPILING AND NOT CMAKE_CROSSCOMPILING_EMULATOR)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${PROJECT_SOURCE_DIR}/scripts/wine-run)
endif()
