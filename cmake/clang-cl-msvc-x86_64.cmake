# Windows x64 for hosts built with the Microsoft compiler, cross-built on Linux: Debian's clang-cl
# (clang 22) with the Microsoft C++ standard library's headers, Wine's C runtime and Windows
# headers, and the small runtime layer in msvc-runtime/ for what neither provides. Programs run
# under Wine through CMAKE_CROSSCOMPILING_EMULATOR (PORTWAY_WINE names the Wine loader).
#
# A project of its own needs only -DCMAKE_TOOLCHAIN_FILE=<this file>: the Microsoft library is
# looked for beside the checkout, the runtime layer and the import libraries are built into the
# build folder when first configured.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR AMD64)

get_filename_component(portway_checkout "${CMAKE_CURRENT_LIST_DIR}/.." ABSOLUTE)
get_filename_component(portway_default_stl "${portway_checkout}/../shared/toolchains/msvc-stl"
                       ABSOLUTE)
set(PORTWAY_MSVC_STL_DIR "${portway_default_stl}" CACHE PATH
    "The Microsoft C++ standard library (its stl/inc and stl/src)")
set(PORTWAY_LLVM_DIR /usr/lib/llvm-22/bin CACHE PATH "clang-cl, lld-link and the LLVM tools")
set(PORTWAY_WINE_INCLUDE_DIR /usr/include/wine/wine CACHE PATH
    "Wine's C runtime (msvcrt/) and Windows (windows/) headers")
set(PORTWAY_WINE_DLL_DIR /usr/lib/x86_64-linux-gnu/wine/x86_64-windows CACHE PATH
    "Wine's Windows DLLs, whose export tables give the import libraries")
if(NOT PORTWAY_MSVC_RUNTIME_DIR)
  # Where the runtime layer and the import libraries are built: once per build folder, and the
  # compiler checks' projects use the same.
  set(PORTWAY_MSVC_RUNTIME_DIR "${CMAKE_BINARY_DIR}/msvc-runtime" CACHE PATH
      "The built runtime layer and import libraries")
endif()
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES PORTWAY_MSVC_STL_DIR PORTWAY_LLVM_DIR
     PORTWAY_WINE_INCLUDE_DIR PORTWAY_WINE_DLL_DIR PORTWAY_MSVC_RUNTIME_DIR)

foreach(dir "${PORTWAY_MSVC_STL_DIR}/stl/inc" "${PORTWAY_LLVM_DIR}/clang-cl"
        "${PORTWAY_WINE_INCLUDE_DIR}/msvcrt/stdio.h" "${PORTWAY_WINE_DLL_DIR}/msvcp140.dll")
  if(NOT EXISTS "${dir}")
    message(FATAL_ERROR "The MSVC-ABI build needs ${dir} (clang-22, lld-22, llvm-22, "
                        "libwine-dev, wine64 and the Microsoft library; PORTWAY_MSVC_STL_DIR)")
  endif()
endforeach()

set(CMAKE_C_COMPILER "${PORTWAY_LLVM_DIR}/clang-cl")
set(CMAKE_CXX_COMPILER "${PORTWAY_LLVM_DIR}/clang-cl")
set(CMAKE_LINKER "${PORTWAY_LLVM_DIR}/lld-link" CACHE FILEPATH "")
set(CMAKE_AR "${PORTWAY_LLVM_DIR}/llvm-lib" CACHE FILEPATH "")
set(CMAKE_RC_COMPILER "${PORTWAY_LLVM_DIR}/llvm-rc" CACHE FILEPATH "")
set(CMAKE_MT "${PORTWAY_LLVM_DIR}/llvm-mt" CACHE FILEPATH "")
set(CMAKE_C_COMPILER_TARGET x86_64-pc-windows-msvc)
set(CMAKE_CXX_COMPILER_TARGET x86_64-pc-windows-msvc)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# The DLL runtime of a Release host (/MD), the library's checks off.
set(CMAKE_MSVC_RUNTIME_LIBRARY MultiThreadedDLL)

set(portway_runtime_source "${portway_checkout}/msvc-runtime")
# The runtime layer's headers come first: they complete Wine's where the Microsoft library
# expects the UCRT's. Wine's LPCWSTR is wchar_t only with WINE_UNICODE_NATIVE. The vector
# algorithms live in the real import library, compiled with the Microsoft compiler's intrinsics
# that clang does not take without target attributes; the headers' plain loops serve instead.
set(portway_compile_flags
    "-fms-compatibility-version=19.51 -DWINE_UNICODE_NATIVE -D_USE_STD_VECTOR_ALGORITHMS=0 \
/imsvc\"${portway_runtime_source}/include\" /imsvc\"${PORTWAY_MSVC_STL_DIR}/stl/inc\" \
/imsvc\"${PORTWAY_WINE_INCLUDE_DIR}/msvcrt\" /imsvc\"${PORTWAY_WINE_INCLUDE_DIR}/windows\"")
set(CMAKE_C_FLAGS_INIT "${portway_compile_flags}")
set(CMAKE_CXX_FLAGS_INIT "${portway_compile_flags}")

include("${portway_runtime_source}/BuildRuntime.cmake")
portway_build_msvc_runtime()

# The C runtime's default libraries (msvcrt, oldnames, msvcprt) do not exist here: every module
# links the runtime layer and the import libraries made from Wine's DLLs instead.
set(portway_link_flags
    "/manifest:no /nodefaultlib /libpath:\"${PORTWAY_MSVC_RUNTIME_DIR}\"")
set(CMAKE_EXE_LINKER_FLAGS_INIT "${portway_link_flags}")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "${portway_link_flags}")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "${portway_link_flags}")
set(CMAKE_C_STANDARD_LIBRARIES
    "portway_msvcrt.lib msvcp140.lib vcruntime140.lib ucrtbase.lib kernel32.lib" CACHE STRING
    "Libraries every C module links")
set(CMAKE_CXX_STANDARD_LIBRARIES "${CMAKE_C_STANDARD_LIBRARIES}" CACHE STRING
    "Libraries every C++ module links")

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
