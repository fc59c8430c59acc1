# Quillet for hosts. find_package(Quillet) gives
#   Quillet::platform   the platform layer a host links (COM runtime,
#                       windows, registry), with the include folders of
#                       <quillet/QuilletLib.h> and <windows.h>
#   Quillet::log        the log of every Quillet library, with the host's sink
#                       (<quillet/QuilletLog.h>); Quillet::platform brings it
#   Quillet::embed      libquillet_embed.so, the C API of
#                       <quillet/quillet_embed.h> (views in X11 or
#                       offscreen windows of a host of any toolkit)
#   Quillet_MODULE      the control's module, loaded through the registry
#   Quillet_REGSVR      the tool that registers it
get_filename_component(_quillet_prefix "${CMAKE_CURRENT_LIST_DIR}/../../.." ABSOLUTE)
if(NOT TARGET Quillet::platform)
  add_library(Quillet::log SHARED IMPORTED)
  set_target_properties(Quillet::log PROPERTIES
    IMPORTED_LOCATION "${_quillet_prefix}/lib/libquillet_log.so"
    INTERFACE_INCLUDE_DIRECTORIES "${_quillet_prefix}/include")
  add_library(Quillet::platform SHARED IMPORTED)
  set_target_properties(Quillet::platform PROPERTIES
    IMPORTED_LOCATION "${_quillet_prefix}/lib/libquillet_platform.so"
    INTERFACE_INCLUDE_DIRECTORIES "${_quillet_prefix}/include;${_quillet_prefix}/include/quillet"
    INTERFACE_LINK_LIBRARIES Quillet::log)
endif()
if(NOT TARGET Quillet::embed)
  add_library(Quillet::embed SHARED IMPORTED)
  set_target_properties(Quillet::embed PROPERTIES
    IMPORTED_LOCATION "${_quillet_prefix}/lib/libquillet_embed.so"
    INTERFACE_INCLUDE_DIRECTORIES "${_quillet_prefix}/include")
endif()
set(Quillet_MODULE "${_quillet_prefix}/lib/libquillet.so")
set(Quillet_REGSVR "${_quillet_prefix}/bin/regsvr")
set(Quillet_FOUND TRUE)
unset(_quillet_prefix)
