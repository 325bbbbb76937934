# The CMake toolchain of the Windows build: Debian's mingw-w64 with the posix
# thread model (std::thread and the show's threads need winpthreads), 64-bit,
# with everything linked in statically so that the programs need no DLL beyond
# Windows' own. The build-time programs (the packer) run under Wine.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(triple x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${triple}-gcc-posix)
set(CMAKE_CXX_COMPILER ${triple}-g++-posix)
set(CMAKE_RC_COMPILER ${triple}-windres)
set(CMAKE_AR ${triple}-ar CACHE FILEPATH "")
set(CMAKE_RANLIB ${triple}-ranlib CACHE FILEPATH "")
set(CMAKE_STRIP ${triple}-strip CACHE FILEPATH "")
set(CMAKE_FIND_ROOT_PATH /usr/${triple})
# DRAMOR_WIN_PREFIX: where the cross-built libraries (zlib, SDL2, libopenmpt)
# were installed; searched before the compiler's own folder.
if(DEFINED ENV{DRAMOR_WIN_PREFIX})
  list(PREPEND CMAKE_FIND_ROOT_PATH $ENV{DRAMOR_WIN_PREFIX})
endif()
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# No time stamp in the programs' headers: the same tree builds the same files.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++ -Wl,--no-insert-timestamp")
find_program(DRAMOR_WINE NAMES wine wine64)
if(DRAMOR_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${DRAMOR_WINE})
endif()
