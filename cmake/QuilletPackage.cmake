# The installed tree a host application builds against, and its Debian
# package (cpack -G DEB, or ./run package):
#   bin/quillet-host
#   lib/            the control, its libraries and the device SDK stand-ins,
#                   each finding its siblings through RUNPATH $ORIGIN
#   lib/res/, bin/res/ the video window's pictures, looked up beside the
#                   control's module, or beside the program that has the
#                   control built in (libquillet_host)
#   include/quillet/ the container API, our Win32 layer's headers, durnel/
#                   and voram/ public headers
#   lib/pkgconfig/quillet.pc, lib/cmake/Quillet/QuilletConfig.cmake
# Both the pkg-config file and the CMake package find the tree relative to
# themselves, so it may be installed under any prefix.
set(QUILLET_VERSION 1.0.10)
set(QUILLET_INSTALLED_LIBRARIES quillet quillet_host durnel voram quillet_platform quillet_d3d9 hcnetsdk dhnetsdk)

set_target_properties(${QUILLET_INSTALLED_LIBRARIES} PROPERTIES INSTALL_RPATH "$ORIGIN")
set_target_properties(quillet-host PROPERTIES INSTALL_RPATH "$ORIGIN/../lib")
install(TARGETS ${QUILLET_INSTALLED_LIBRARIES} LIBRARY DESTINATION lib)
install(TARGETS quillet-host RUNTIME DESTINATION bin)
foreach(res_dir lib/res bin/res)
  install(FILES ${QUILLET_RES_DIR}/bg_default.png ${QUILLET_RES_DIR}/bg_connecting.png
          ${QUILLET_RES_DIR}/bg_signal_lost.png DESTINATION ${res_dir})
endforeach()

set(QUILLET_WIN32_HEADERS HeadlessDesktop.h oleauto.h unknwn.h winbase.h windows.h windowsx.h wintypes.h winuser.h)
list(TRANSFORM QUILLET_WIN32_HEADERS PREPEND ${PROJECT_SOURCE_DIR}/platform/win32/include/)
install(FILES ${QUILLET_WIN32_HEADERS}
  ${PROJECT_SOURCE_DIR}/tools/quillet-host/IHostedView.h
  ${PROJECT_SOURCE_DIR}/tools/quillet-host/IViewWall.h
  ${PROJECT_SOURCE_DIR}/platform/gdi/include/VirtualScreen.h
  ${PROJECT_SOURCE_DIR}/platform/gdi/include/wingdi.h
  ${PROJECT_SOURCE_DIR}/platform/resources/include/winresource.h
  ${PROJECT_SOURCE_DIR}/platform/sdl/include/SdlDisplay.h
  ${PROJECT_SOURCE_DIR}/common/MediaFormat.h
  DESTINATION include/quillet)
install(FILES ${PROJECT_SOURCE_DIR}/libdurnel/include/durnel/IStreamClient.h DESTINATION include/quillet/durnel)
install(FILES ${PROJECT_SOURCE_DIR}/libvoram/include/voram/IVideoDecode.h DESTINATION include/quillet/voram)

configure_file(${CMAKE_CURRENT_LIST_DIR}/quillet.pc.in ${PROJECT_BINARY_DIR}/package/quillet.pc @ONLY)
include(CMakePackageConfigHelpers)
write_basic_package_version_file(${PROJECT_BINARY_DIR}/package/QuilletConfigVersion.cmake
  VERSION ${QUILLET_VERSION} COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/package/quillet.pc DESTINATION lib/pkgconfig)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/QuilletConfig.cmake ${PROJECT_BINARY_DIR}/package/QuilletConfigVersion.cmake
        DESTINATION lib/cmake/Quillet)

# The Debian package: the tree under /opt/quillet, the system libraries it
# links named as dependencies (dpkg-shlibdeps finds them).
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quillet)
set(CPACK_PACKAGE_VERSION ${QUILLET_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Quillet video-viewing control with its container and host development files")
set(CPACK_PACKAGE_CONTACT "Quillet developers <quillet@localhost>")
set(CPACK_PACKAGING_INSTALL_PREFIX /opt/quillet)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${PROJECT_BINARY_DIR}/lib)
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR}/package)
include(CPack)
