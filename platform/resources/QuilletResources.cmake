# quillet_add_resources(<target> <TYPE> <ID> <FILE-or-TEXT> ...)
#
# Gives a shared library (or program) its own resource table, built from
# files of the source tree at build time. TYPE is BITMAP (a .bmp or .png
# file), DIALOG, STRING (the text itself, UTF-8), RCDATA, VERSION, MANIFEST, or any
# other word, which becomes a named type (REGISTRY, TYPELIB, ...). Relative
# file names are taken from the calling folder. The target is linked to
# quillet_platform, which holds the lookup functions.
function(quillet_add_resources target)
  set(script ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/EmbedResources.cmake)
  set(args ${ARGN})
  list(LENGTH args count)
  math(EXPR leftover "${count} % 3")
  if(count EQUAL 0 OR NOT leftover EQUAL 0)
    message(FATAL_ERROR "quillet_add_resources(${target}): expected TYPE ID VALUE triples")
  endif()
  set(lines "")
  set(depends "")
  while(args)
    list(POP_FRONT args type id value)
    if(NOT id MATCHES "^[0-9]+$" OR id GREATER 65535)
      message(FATAL_ERROR "quillet_add_resources(${target}): resource id '${id}' is not a number up to 65535")
    endif()
    if(type STREQUAL "STRING")
      string(HEX "${value}" hex)
      string(APPEND lines "${type} ${id} TEXT ${hex}\n")
    else()
      get_filename_component(path "${value}" ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
      get_source_file_property(generated "${path}" GENERATED)
      if(NOT EXISTS "${path}" AND NOT generated)
        message(FATAL_ERROR "quillet_add_resources(${target}): no file ${path}")
      endif()
      list(APPEND depends "${path}")
      string(APPEND lines "${type} ${id} FILE ${path}\n")
    endif()
  endwhile()
  set(list_file ${CMAKE_CURRENT_BINARY_DIR}/${target}_resources.list)
  set(output ${CMAKE_CURRENT_BINARY_DIR}/${target}_resources.cpp)
  file(CONFIGURE OUTPUT ${list_file} CONTENT "${lines}")
  add_custom_command(OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -DLIST=${list_file} -DOUTPUT=${output} -P ${script}
    DEPENDS ${depends} ${list_file} ${script}
    COMMENT "Resources of ${target}"
    VERBATIM)
  target_sources(${target} PRIVATE ${output})
  target_link_libraries(${target} PRIVATE quillet_platform)
endfunction()
