# Builds, while the toolchain file is read, what the MSVC-ABI cross build links into every
# module: portway_msvcrt.lib (this folder's start-up pieces and gap stubs, and the parts of the
# Microsoft library's import library that are static code) and the import libraries of Wine's
# DLLs, made from their export tables. All of it goes to PORTWAY_MSVC_RUNTIME_DIR; it is built
# again only when a source is newer.

# Wine 8's exports that are stubs or that the runtime layer replaces (WineGaps.cpp).
set(portway_replaced_exports "?_Xbad_function_call@std@@YAXXZ" CopyFile2)

function(portway_import_library dll)
  set(lib "${PORTWAY_MSVC_RUNTIME_DIR}/${dll}.lib")
  set(source "${PORTWAY_WINE_DLL_DIR}/${dll}.dll")
  if(EXISTS "${lib}" AND NOT "${source}" IS_NEWER_THAN "${lib}")
    return()
  endif()
  execute_process(COMMAND "${PORTWAY_LLVM_DIR}/llvm-readobj" --coff-exports "${source}"
                  OUTPUT_VARIABLE exports RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "cannot read the exports of ${source}")
  endif()
  string(REGEX MATCHALL "\n  Name: [^\n]+" names "${exports}")
  set(def "LIBRARY ${dll}.dll\nEXPORTS\n")
  foreach(name IN LISTS names)
    string(REPLACE "\n  Name: " "" name "${name}")
    if(NOT name IN_LIST portway_replaced_exports)
      string(APPEND def "  \"${name}\"\n")
    endif()
  endforeach()
  file(WRITE "${PORTWAY_MSVC_RUNTIME_DIR}/${dll}.def" "${def}")
  execute_process(COMMAND "${PORTWAY_LLVM_DIR}/llvm-lib" /nologo /machine:x64
                          "/def:${PORTWAY_MSVC_RUNTIME_DIR}/${dll}.def" "/out:${lib}"
                  RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "cannot make the import library ${lib}")
  endif()
endfunction()

function(portway_build_msvc_runtime)
  file(MAKE_DIRECTORY "${PORTWAY_MSVC_RUNTIME_DIR}/obj")
  foreach(dll msvcp140 msvcp140_1 msvcp140_2 msvcp140_atomic_wait vcruntime140 ucrtbase
          kernel32 user32 advapi32 ole32 oleaut32 shell32 rpcrt4 bcrypt ws2_32 ntdll)
    portway_import_library(${dll})
  endforeach()

  set(here "${CMAKE_CURRENT_FUNCTION_LIST_DIR}")
  set(stl_src "${PORTWAY_MSVC_STL_DIR}/stl/src")
  set(own Sections.cpp DllEntry.cpp MainEntry.c WmainEntry.c NewDelete.cpp ThreadStatics.cpp
      TlsDirectory.c SecurityCookie.c StackProbe.c WineGaps.cpp)
  # The import library's static parts: the filesystem, system error, locale, charconv and
  # regex pieces.
  set(stl filesystem.cpp syserror_import_lib.cpp locale0_implib.cpp charconv.cpp regex.cpp
      xcharconv_ryu_tables.cpp xcharconv_tables_double.cpp xcharconv_tables_float.cpp)
  set(lib "${PORTWAY_MSVC_RUNTIME_DIR}/portway_msvcrt.lib")
  set(sources)
  foreach(file IN LISTS own)
    list(APPEND sources "${here}/src/${file}")
  endforeach()
  foreach(file IN LISTS stl)
    list(APPEND sources "${stl_src}/${file}")
  endforeach()
  set(stale FALSE)
  if(NOT EXISTS "${lib}")
    set(stale TRUE)
  else()
    file(GLOB headers "${here}/include/*.h" "${here}/src/*.h")
    foreach(file IN LISTS sources headers)
      if("${file}" IS_NEWER_THAN "${lib}")
        set(stale TRUE)
      endif()
    endforeach()
  endif()
  if(NOT stale)
    return()
  endif()

  separate_arguments(flags NATIVE_COMMAND "${portway_compile_flags}")
  set(common "${PORTWAY_LLVM_DIR}/clang-cl" --target=x86_64-pc-windows-msvc ${flags} /nologo
      /c /O2 /MD /EHsc /std:c++20 /GS- /Zl /DNDEBUG /D_WIN32_WINNT=0x0A00)
  set(commands)
  set(objects)
  foreach(source IN LISTS sources)
    get_filename_component(name "${source}" NAME_WE)
    set(object "${PORTWAY_MSVC_RUNTIME_DIR}/obj/${name}.obj")
    list(APPEND objects "${object}")
    if(source MATCHES "^${here}/")
      set(extra -W4 -Wno-unused-command-line-argument)
    else()
      set(extra -Wno-everything "/I${stl_src}")
      if(name STREQUAL "filesystem")
        list(APPEND extra "/FI${here}/src/FilesystemPrelude.h")
      endif()
    endif()
    # One pipeline of all compilations: execute_process runs them at the same time.
    list(APPEND commands COMMAND ${common} ${extra} "/Fo${object}" -- "${source}")
  endforeach()
  message(STATUS "Building the MSVC runtime layer in ${PORTWAY_MSVC_RUNTIME_DIR}")
  execute_process(${commands} RESULTS_VARIABLE results ERROR_VARIABLE errors)
  foreach(result IN LISTS results)
    if(NOT result EQUAL 0)
      message(FATAL_ERROR "The MSVC runtime layer does not compile:\n${errors}")
    endif()
  endforeach()
  if(errors)
    message(WARNING "${errors}")
  endif()
  file(REMOVE "${lib}")
  execute_process(COMMAND "${PORTWAY_LLVM_DIR}/llvm-lib" /nologo "/out:${lib}" ${objects}
                  RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "cannot archive ${lib}")
  endif()
endfunction()
