# The video window's background pictures and the playback bar's bitmaps,
# drawn by make_resources.py into the build tree at build time (again
# whenever the script changes). The pictures are files in res/ beside the
# control's module (lib/res) and beside the programs that link the control's
# parts statically (bin/res), where the video window looks for them; the
# bitmaps are module resources.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
set(QUILLET_RES_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/make_resources.py)
set(QUILLET_RES_DIR ${CMAKE_CURRENT_BINARY_DIR}/res)
set(QUILLET_RES_PICTURES bg_default.png bg_connecting.png bg_signal_lost.png)
set(QUILLET_RES_BITMAPS slider_rest.bmp slider_played.bmp slider_thumb.bmp play.bmp pause.bmp retry.bmp)
set(drawn)
foreach(name IN LISTS QUILLET_RES_PICTURES QUILLET_RES_BITMAPS)
  list(APPEND drawn ${QUILLET_RES_DIR}/${name})
endforeach()
set(copies)
set(copy_commands)
foreach(dir ${CMAKE_LIBRARY_OUTPUT_DIRECTORY}/res ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/res)
  set(pictures)
  foreach(name IN LISTS QUILLET_RES_PICTURES)
    list(APPEND pictures ${QUILLET_RES_DIR}/${name})
    list(APPEND copies ${dir}/${name})
  endforeach()
  list(APPEND copy_commands COMMAND ${CMAKE_COMMAND} -E make_directory ${dir}
                            COMMAND ${CMAKE_COMMAND} -E copy ${pictures} ${dir})
endforeach()
add_custom_command(OUTPUT ${drawn} ${copies}
  COMMAND ${Python3_EXECUTABLE} ${QUILLET_RES_SCRIPT} ${QUILLET_RES_DIR}
  ${copy_commands}
  DEPENDS ${QUILLET_RES_SCRIPT}
  COMMENT "Background pictures and playback-bar bitmaps"
  VERBATIM)
add_custom_target(quillet_presentation_pictures ALL DEPENDS ${drawn} ${copies})

# quillet_presentation_resources(<target>): gives a module that contains the
# playback bar the bitmaps it loads by id, and the pictures beside it.
function(quillet_presentation_resources target)
  quillet_add_resources(${target}
    BITMAP 204 ${QUILLET_RES_DIR}/slider_rest.bmp
    BITMAP 205 ${QUILLET_RES_DIR}/slider_played.bmp
    BITMAP 207 ${QUILLET_RES_DIR}/slider_thumb.bmp
    BITMAP 208 ${QUILLET_RES_DIR}/play.bmp
    BITMAP 209 ${QUILLET_RES_DIR}/pause.bmp
    BITMAP 210 ${QUILLET_RES_DIR}/retry.bmp)
  add_dependencies(${target} quillet_presentation_pictures)
endfunction()
