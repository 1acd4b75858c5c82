# Windows x64 with Debian's MinGW-w64 cross compiler (posix threads). Programs built with it run
# under Wine through CMAKE_CROSSCOMPILING_EMULATOR; PORTWAY_WINE names the Wine loader.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(triple x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${triple}-gcc-posix)
set(CMAKE_CXX_COMPILER ${triple}-g++-posix)
set(CMAKE_RC_COMPILER ${triple}-windres)
set(CMAKE_FIND_ROOT_PATH /usr/${triple})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Every DLL and EXE stands alone: the GCC runtime, the C++ library and winpthread are linked in,
# so nothing but Windows' own DLLs (and Stratum_10_0.dll for the module) has to sit beside them.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-static")

if(NOT CMAKE_CROSSCOMPILING_EMULATOR)
  if(DEFINED ENV{PORTWAY_WINE})
    set(wine $ENV{PORTWAY_WINE})
  elseif(EXISTS /usr/lib/wine/wine64)
    set(wine /usr/lib/wine/wine64)
  else()
    set(wine wine)
  endif()
  # Without address randomization: Wine now and then fails to map its shared user data at
  # process start when the layout is randomized.
  set(CMAKE_CROSSCOMPILING_EMULATOR setarch x86_64 -R ${wine} CACHE STRING
      "How to run the Windows programs of the build")
endif()
