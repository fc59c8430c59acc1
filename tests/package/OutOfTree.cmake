# Installs the build into a fresh prefix, builds the example COM host
# against it twice (find_package and pkg-config) outside the tree, and the C
# host of the embedding library the same two ways, registers the installed
# module into a registry root of its own and plays a clip with each host.
# -DBUILD=<build folder> -DEXAMPLE=<examples/com-host> -DSOURCE=<this folder> -DWORK=<scratch>
# -DCLIP=<clip> [-DHOST_FLAGS=<compile and link flags, for sanitizer builds>]
file(REMOVE_RECURSE ${WORK})
set(prefix ${WORK}/prefix)
function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "failed (${result}): ${ARGN}\n${out}\n${err}")
  endif()
  message(STATUS "${out}")
endfunction()
run(${CMAKE_COMMAND} --install ${BUILD} --prefix ${prefix})
foreach(file lib/libquillet.so lib/libquillet_platform.so lib/res/bg_default.png bin/regsvr
        include/quillet/QuilletLib.h include/quillet/windows.h lib/pkgconfig/quillet.pc
        lib/cmake/Quillet/QuilletConfig.cmake lib/libquillet_embed.so include/quillet/quillet_embed.h
        lib/pkgconfig/quillet-embed.pc)
  if(NOT EXISTS ${prefix}/${file})
    message(FATAL_ERROR "the package has no ${file}")
  endif()
endforeach()

# With find_package(Quillet).
run(${CMAKE_COMMAND} -S ${EXAMPLE} -B ${WORK}/with-cmake -DCMAKE_PREFIX_PATH=${prefix}
    "-DCMAKE_CXX_FLAGS=${HOST_FLAGS}" "-DCMAKE_EXE_LINKER_FLAGS=${HOST_FLAGS}")
run(${CMAKE_COMMAND} --build ${WORK}/with-cmake)
# With pkg-config.
set(ENV{PKG_CONFIG_PATH} ${prefix}/lib/pkgconfig)
execute_process(COMMAND pkg-config --cflags --libs quillet OUTPUT_VARIABLE flags OUTPUT_STRIP_TRAILING_WHITESPACE
                RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "pkg-config does not know quillet")
endif()
separate_arguments(flags UNIX_COMMAND "${flags}")
separate_arguments(host_flags UNIX_COMMAND "${HOST_FLAGS}")
run(c++ -std=c++17 ${host_flags} ${EXAMPLE}/main.cpp -o ${WORK}/com-host-pc ${flags})
# The embedding library in C, with find_package(Quillet) and with pkg-config.
run(${CMAKE_COMMAND} -S ${SOURCE}/embedhost -B ${WORK}/embed-cmake -DCMAKE_PREFIX_PATH=${prefix}
    "-DCMAKE_C_FLAGS=${HOST_FLAGS}" "-DCMAKE_EXE_LINKER_FLAGS=${HOST_FLAGS}")
run(${CMAKE_COMMAND} --build ${WORK}/embed-cmake)
execute_process(COMMAND pkg-config --cflags --libs quillet-embed OUTPUT_VARIABLE embed_flags
                OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "pkg-config does not know quillet-embed")
endif()
separate_arguments(embed_flags UNIX_COMMAND "${embed_flags}")
run(cc -std=c99 -Wall -Wextra -Werror ${host_flags} ${SOURCE}/embedhost/embedhost.c -o ${WORK}/embed_host_pc ${embed_flags})

set(ENV{QUILLET_REGISTRY_ROOT} ${WORK}/registry)
run(${prefix}/bin/regsvr /s ${prefix}/lib/libquillet.so)
run(${WORK}/with-cmake/com-host url=${CLIP} PlayVod)
run(${WORK}/com-host-pc url=${CLIP})
run(${WORK}/embed-cmake/embed_host ${CLIP})
run(${WORK}/embed_host_pc ${CLIP})
