# Makes the Debian package, unpacks it into a scratch root and runs its
# install script there (DPKG_ROOT), checks the files a Debian user expects,
# builds the example COM host against the unpacked tree and has a user other
# than the installing one create the control by class id and play a clip;
# then the removal script unregisters it. Needs root to act as the other
# user; prints SKIPPED otherwise.
# -DBUILD=<build folder> -DEXAMPLE=<examples/com-host> -DWORK=<scratch>
# -DCLIP=<clip> [-DHOST_FLAGS=<compile and link flags, for sanitizer builds>]
execute_process(COMMAND id -u OUTPUT_VARIABLE uid OUTPUT_STRIP_TRAILING_WHITESPACE)
if(NOT uid STREQUAL "0")
  message("SKIPPED: only root can install for, and act as, another user")
  return()
endif()
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "failed (${result}): ${ARGN}\n${out}\n${err}")
  endif()
  set(run_output "${out}" PARENT_SCOPE)
endfunction()
# expect(WHAT CONDITION...): fails with "the package WHAT" unless CONDITION holds.
function(expect what)
  if(${ARGN})
  else()
    message(FATAL_ERROR "the package ${what}")
  endif()
endfunction()

run(cpack -G DEB -B ${WORK}/cpack --config ${BUILD}/CPackConfig.cmake)
file(GLOB deb ${WORK}/cpack/quillet_*.deb)
file(GLOB ddeb ${WORK}/cpack/quillet-dbgsym_*.ddeb)
expect("was not made" deb)
expect("has no debug symbol package" ddeb)
set(root ${WORK}/root)
run(dpkg-deb -x ${deb} ${root})
run(dpkg-deb -e ${deb} ${WORK}/control)

foreach(file usr/share/doc/quillet/README.md usr/share/doc/quillet/copyright usr/lib/pkgconfig/quillet.pc
        usr/lib/pkgconfig/quillet-embed.pc opt/quillet/share/doc/quillet/examples/com-host/main.cpp)
  expect("has no /${file}" EXISTS ${root}/${file})
endforeach()
foreach(tool regsvr quillet-host)
  file(READ_SYMLINK ${root}/usr/bin/${tool} target)
  expect("links /usr/bin/${tool} to '${target}'" target STREQUAL /opt/quillet/bin/${tool})
endforeach()
file(READ ${root}/usr/lib/pkgconfig/quillet.pc pc)
expect("gives pkg-config no /opt/quillet prefix" pc MATCHES "\nprefix=/opt/quillet\n")
run(readelf -S ${root}/opt/quillet/lib/libquillet.so)
expect("ships libquillet.so unstripped" NOT run_output MATCHES "\\.debug_info")
expect("gives libquillet.so no link to its debug symbols" run_output MATCHES "\\.gnu_debuglink")

# The install script registers machine-wide, into the scratch root's registry.
set(registry ${root}/var/lib/quillet/registry)
run(env -u QUILLET_REGISTRY_ROOT -u QUILLET_MACHINE_REGISTRY DPKG_ROOT=${root} sh ${WORK}/control/postinst configure)
expect("registered nothing in ${registry}" EXISTS ${registry}/machine.hive)

run(${CMAKE_COMMAND} -S ${EXAMPLE} -B ${WORK}/com-host -DCMAKE_PREFIX_PATH=${root}/opt/quillet
    "-DCMAKE_CXX_FLAGS=${HOST_FLAGS}" "-DCMAKE_EXE_LINKER_FLAGS=${HOST_FLAGS}")
run(${CMAKE_COMMAND} --build ${WORK}/com-host)

# Another user, with a home of their own and no registration of their own.
file(MAKE_DIRECTORY ${WORK}/home)
execute_process(COMMAND chown 65534:65534 ${WORK}/home)
set(as_user setpriv --reuid=65534 --regid=65534 --clear-groups
    env -u QUILLET_REGISTRY_ROOT HOME=${WORK}/home XDG_DATA_HOME=${WORK}/home/.local/share
    QUILLET_MACHINE_REGISTRY=${registry})
run(${as_user} ${WORK}/com-host/com-host url=${CLIP} PlayVod)
expect("does not play for another user:\n${run_output}" run_output MATCHES "\nplayed\n")

# Removal unregisters: the same user no longer finds the class.
run(env -u QUILLET_REGISTRY_ROOT -u QUILLET_MACHINE_REGISTRY DPKG_ROOT=${root} sh ${WORK}/control/prerm remove)
execute_process(COMMAND ${as_user} ${WORK}/com-host/com-host url=${CLIP} RESULT_VARIABLE result ERROR_VARIABLE err)
expect("left the class registered after removal (${result}): ${err}" result EQUAL 3)
expect("does not say the class is not registered: ${err}" err MATCHES "not registered")
message(STATUS "installed, used by another user and removed")
