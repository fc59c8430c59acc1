# The video window's background pictures and the playback bar's bitmaps,
# drawn by make_resources.py into the build tree (again whenever the script
# changes). The pictures are files in res/ beside the control's module
# (lib/res) and beside the programs that link the control's parts statically
# (bin/res), where the video window looks for them; the bitmaps are module
# resources.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
set(QUILLET_RES_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/make_resources.py)
set(QUILLET_RES_DIR ${CMAKE_CURRENT_BINARY_DIR}/res CACHE INTERNAL "Generated pictures and bitmaps")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${QUILLET_RES_SCRIPT})
if(NOT EXISTS ${QUILLET_RES_DIR}/retry.bmp OR ${QUILLET_RES_SCRIPT} IS_NEWER_THAN ${QUILLET_RES_DIR}/retry.bmp)
  execute_process(COMMAND ${Python3_EXECUTABLE} ${QUILLET_RES_SCRIPT} ${QUILLET_RES_DIR}
                  RESULT_VARIABLE res_result)
  if(NOT res_result EQUAL 0)
    message(FATAL_ERROR "make_resources.py failed: ${res_result}")
  endif()
endif()
foreach(dir ${CMAKE_LIBRARY_OUTPUT_DIRECTORY}/res ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/res)
  file(COPY ${QUILLET_RES_DIR}/bg_default.png ${QUILLET_RES_DIR}/bg_connecting.png
       ${QUILLET_RES_DIR}/bg_signal_lost.png DESTINATION ${dir})
endforeach()

# quillet_presentation_resources(<target>): gives a module that contains the
# playback bar the bitmaps it loads by id.
function(quillet_presentation_resources target)
  quillet_add_resources(${target}
    BITMAP 204 ${QUILLET_RES_DIR}/slider_rest.bmp
    BITMAP 205 ${QUILLET_RES_DIR}/slider_played.bmp
    BITMAP 207 ${QUILLET_RES_DIR}/slider_thumb.bmp
    BITMAP 208 ${QUILLET_RES_DIR}/play.bmp
    BITMAP 209 ${QUILLET_RES_DIR}/pause.bmp
    BITMAP 210 ${QUILLET_RES_DIR}/retry.bmp)
endfunction()
