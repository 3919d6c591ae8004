# SPDX-License-Identifier: Zlib
# cpack -G DEB makes the engine's runtime and development packages and the
# game's; the game's holds the program, its data, desktop entry and icons, and
# lintian finds no error in any of them.
file(REMOVE_RECURSE ${WORK_DIR})
execute_process(COMMAND cpack -G DEB -B ${WORK_DIR} WORKING_DIRECTORY ${BUILD_DIR}
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "cpack failed:\n${out}\n${err}")
endif()
file(GLOB packages ${WORK_DIR}/*.deb)
foreach(name libqelengine1 libqelengine-dev nolt)
  if(NOT packages MATCHES "/${name}_[^/]*\\.deb")
    message(FATAL_ERROR "no package ${name} in ${packages}")
  endif()
endforeach()
file(GLOB game ${WORK_DIR}/nolt_*.deb)
execute_process(COMMAND dpkg-deb -c ${game} OUTPUT_VARIABLE listing COMMAND_ERROR_IS_FATAL ANY)
foreach(file "./usr/bin/nolt" "./usr/share/nolt/Art Assets/Maps/title.bmp"
    "./usr/share/applications/org.qelengine.nolt.desktop" "./usr/share/metainfo/org.qelengine.nolt.metainfo.xml"
    "./usr/share/icons/hicolor/256x256/apps/org.qelengine.nolt.png" "./usr/share/icons/hicolor/48x48/apps/org.qelengine.nolt.png")
  string(FIND "${listing}" " ${file}\n" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "the game's package has no ${file}:\n${listing}")
  endif()
endforeach()
execute_process(COMMAND lintian --allow-root ${packages} OUTPUT_VARIABLE report ERROR_VARIABLE report)
if(report MATCHES "(^|\n)E: ")
  message(FATAL_ERROR "lintian reports errors:\n${report}")
endif()
# The packages' contents, as dpkg would lay them out, play as installed.
foreach(name libqelengine1 nolt)
  file(GLOB package ${WORK_DIR}/${name}_*.deb)
  execute_process(COMMAND dpkg-deb -x ${package} ${WORK_DIR}/root COMMAND_ERROR_IS_FATAL ANY)
endforeach()
include(${CMAKE_CURRENT_LIST_DIR}/run-installed-game.cmake)
run_installed_game(${WORK_DIR}/root/usr/bin/nolt)
