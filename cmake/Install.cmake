# Installation, the CMake package, the pkg-config file and the Debian package.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

# The headers alone, for hosts that load the module with dlopen and need no link.
add_library(portway_headers INTERFACE)
target_include_directories(portway_headers INTERFACE
  $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}/include>
  $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>)
target_compile_features(portway_headers INTERFACE cxx_std_20)
set_target_properties(portway_headers PROPERTIES EXPORT_NAME headers)
add_library(Portway::headers ALIAS portway_headers)
target_link_libraries(Portway_10_0 PUBLIC portway_headers)
set_target_properties(Portway_10_0 PROPERTIES EXPORT_NAME Portway)

install(DIRECTORY ${PROJECT_SOURCE_DIR}/include/portway
        DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
set_target_properties(Stratum_10_0 PROPERTIES EXPORT_NAME Stratum)
# On Windows the DLLs go to bin/ and their import libraries to lib/, which a host that links the
# module needs (the CMake package names them as the targets' IMPORTED_IMPLIB).
install(TARGETS Portway_10_0 Stratum_10_0 portway_headers
        EXPORT PortwayTargets
        LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
        ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
        RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
if(TARGET portway-host)
  install(TARGETS portway-host RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()
# Writes the stand-in's built-in scenario out as a folder to edit and replay with portway-host.
install(TARGETS stratum-scenario-dump RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
if(MSVC)
  # The linker writes the debug information to a .pdb beside each binary, which stays in the build
  # folder; the packaged binaries name it by file name only, not by the build folder's path.
  foreach(target Portway_10_0 Stratum_10_0 portway-host stratum-scenario-dump)
    if(TARGET ${target})
      target_link_options(${target} PRIVATE "/PDBALTPATH:%_PDB%")
    endif()
  endforeach()
endif()

set(portway_cmake_dir ${CMAKE_INSTALL_LIBDIR}/cmake/Portway)
install(EXPORT PortwayTargets NAMESPACE Portway:: DESTINATION ${portway_cmake_dir})
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/PortwayConfig.cmake.in
  ${PROJECT_BINARY_DIR}/PortwayConfig.cmake INSTALL_DESTINATION ${portway_cmake_dir})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/PortwayConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/PortwayConfig.cmake
              ${PROJECT_BINARY_DIR}/PortwayConfigVersion.cmake
        DESTINATION ${portway_cmake_dir})

file(RELATIVE_PATH PORTWAY_PC_PREFIX_FROM_PCFILEDIR /root/${CMAKE_INSTALL_LIBDIR}/pkgconfig /root)
string(REGEX REPLACE "/$" "" PORTWAY_PC_PREFIX_FROM_PCFILEDIR "${PORTWAY_PC_PREFIX_FROM_PCFILEDIR}")
configure_file(${PROJECT_SOURCE_DIR}/cmake/portway.pc.in ${PROJECT_BINARY_DIR}/portway.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/portway.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)

# The documents a Debian package carries: the copyright file, the changelog and the manual page
# (the last two compressed as Debian wants them, without a time stamp).
if(NOT WIN32)
  find_program(PORTWAY_GZIP gzip REQUIRED)
  set(portway_doc_gz)
  foreach(source IN ITEMS cmake/debian/changelog docs/portway-host.1 docs/stratum-scenario-dump.1)
    get_filename_component(name ${source} NAME)
    set(gz ${PROJECT_BINARY_DIR}/doc/${name}.gz)
    add_custom_command(OUTPUT ${gz}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/doc
      COMMAND sh -c "'${PORTWAY_GZIP}' -9n -c '${PROJECT_SOURCE_DIR}/${source}' >'${gz}'"
      DEPENDS ${PROJECT_SOURCE_DIR}/${source}
      VERBATIM)
    list(APPEND portway_doc_gz ${gz})
  endforeach()
  add_custom_target(portway_package_docs ALL DEPENDS ${portway_doc_gz})
  install(FILES ${PROJECT_SOURCE_DIR}/cmake/debian/copyright ${PROJECT_BINARY_DIR}/doc/changelog.gz
          DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/portway)
  install(FILES ${PROJECT_BINARY_DIR}/doc/portway-host.1.gz
                ${PROJECT_BINARY_DIR}/doc/stratum-scenario-dump.1.gz
          DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
else()
  # The ZIP has no copyright file of its own: the licence goes at its top.
  install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION .)
endif()

set(CPACK_PACKAGE_NAME portway)
set(CPACK_PACKAGE_VENDOR "Portway")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "In-process data-hub module with its stand-in platform library")
set(CPACK_PACKAGE_DESCRIPTION "Portway is a native in-process module that a host gateway
process loads to reach a data-hub platform. The package holds the module, the
stand-in platform library, the host tool portway-host, the public headers, a
CMake package and a pkg-config file.")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
# A Debian package on Linux; on Windows a ZIP (cpack -G ZIP) of bin/ (the DLLs and programs),
# lib/ (the import libraries and the CMake package), include/ and the licence. The ZIP's binaries
# are stripped (install/strip with the toolchain's strip); their debug information stays in the
# build folder's unstripped copies (MinGW) or .pdb files (MSVC).
if(WIN32)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_STRIP_FILES ON)
  if(MSVC)
    # Not to be mixed up with the ZIP for GCC hosts: the two builds' C++ ABIs differ.
    set(CPACK_SYSTEM_NAME win64-msvc)
    # CMake knows no strip for the Microsoft toolchain. The Microsoft linker's images carry no
    # symbol table, but lld-link's can carry DWARF sections (/DEBUG:DWARF), which LLVM's strip
    # removes; where there is none, there is nothing to strip.
    if(NOT CMAKE_STRIP)
      find_program(portway_llvm_strip NAMES llvm-strip HINTS "${PORTWAY_LLVM_DIR}" NO_CACHE)
      if(portway_llvm_strip)
        # Cached: each target's install rule reads it in the folder that made the target.
        set(CMAKE_STRIP "${portway_llvm_strip}" CACHE FILEPATH "The strip of the packaged binaries")
      endif()
    endif()
  endif()
else()
  set(CPACK_GENERATOR DEB)
endif()
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Portway developers <dev@portway.invalid>")
set(CPACK_DEBIAN_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS OFF)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libstdc++6 (>= 12), libc6 (>= 2.36)")
# A shlibs file and the ldconfig trigger for the versioned module.
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS_POLICY ">=")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${PROJECT_SOURCE_DIR}/cmake/debian/triggers)
# Stripped binaries in the package, their debug information split off into portway-dbgsym (a
# .ddeb). CPack strips while it splits, so the files must reach it unstripped.
set(CPACK_DEBIAN_DEBUGINFO_PACKAGE ON)
include(CPack)
