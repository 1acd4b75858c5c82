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
install(TARGETS Portway_10_0 Stratum_10_0 portway_headers
        EXPORT PortwayTargets
        LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
        RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
if(TARGET portway-host)
  install(TARGETS portway-host RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()
# Writes the stand-in's built-in scenario out as a folder to edit and replay with portway-host.
install(TARGETS stratum-scenario-dump RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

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

set(CPACK_PACKAGE_NAME portway)
set(CPACK_PACKAGE_VENDOR "Portway")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "In-process data-hub module with its stand-in platform library")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
# A Debian package on Linux; on Windows a ZIP of bin/ (the DLLs and programs), include/ and the
# CMake package (cpack -G ZIP).
if(WIN32)
  set(CPACK_GENERATOR ZIP)
else()
  set(CPACK_GENERATOR DEB)
endif()
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Portway developers <dev@portway.invalid>")
set(CPACK_DEBIAN_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS OFF)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libstdc++6 (>= 12), libc6 (>= 2.36)")
include(CPack)
