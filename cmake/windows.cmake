# The 64-bit Windows build (cross-compiled with MinGW-w64, see
# scripts/windows): everything is linked statically, so that the program's
# folder needs no DLL of the compiler's runtime or of the libraries.
add_link_options(-static -static-libgcc -static-libstdc++)

# The libraries come from the Windows SDK folder as static archives: their
# pkg-config files must give the libraries that they use as well.
list(APPEND PKG_CONFIG_ARGN --static)

# Test programs built for Windows run under Wine when cross-compiling
# (scripts/wine-run sets up a private prefix). Each program runs whole as
# one test, without listing its cases at build time.
if(CMAKE_CROSSCOMPILING AND NOT CMAKE_CROSSCOMPILING_EMULATOR)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${PROJECT_SOURCE_DIR}/scripts/wine-run)
endif()
