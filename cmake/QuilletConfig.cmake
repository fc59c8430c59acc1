# find_package(Quillet): the installed control's container API.
#   Quillet::host      libquillet_host (IViewWall, IHostedView), with the
#                      include folder and our Win32 layer (link this)
#   Quillet::platform  libquillet_platform (windows, messages, GDI, screen)
#   Quillet::control   libquillet, the control module
get_filename_component(_quillet_prefix "${CMAKE_CURRENT_LIST_DIR}/../../.." ABSOLUTE)
foreach(_quillet_target IN ITEMS platform host control)
  if(NOT TARGET Quillet::${_quillet_target})
    add_library(Quillet::${_quillet_target} SHARED IMPORTED)
  endif()
endforeach()
set_target_properties(Quillet::platform PROPERTIES
  IMPORTED_LOCATION "${_quillet_prefix}/lib/libquillet_platform.so"
  INTERFACE_INCLUDE_DIRECTORIES "${_quillet_prefix}/include/quillet")
set_target_properties(Quillet::host PROPERTIES
  IMPORTED_LOCATION "${_quillet_prefix}/lib/libquillet_host.so"
  INTERFACE_LINK_LIBRARIES Quillet::platform)
set_target_properties(Quillet::control PROPERTIES
  IMPORTED_LOCATION "${_quillet_prefix}/lib/libquillet.so"
  INTERFACE_LINK_LIBRARIES Quillet::platform)
set(Quillet_INCLUDE_DIRS "${_quillet_prefix}/include/quillet")
unset(_quillet_prefix)
unset(_quillet_target)
