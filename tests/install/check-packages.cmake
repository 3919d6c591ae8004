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
# The runtime package is named after the library's SONAME, as Debian names
# the packages of shared libraries.
set(runtime libqelengine${SOVERSION})
foreach(name ${runtime} libqelengine-dev nolt)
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
foreach(name ${runtime} nolt)
  file(GLOB package ${WORK_DIR}/${name}_*.deb)
  execute_process(COMMAND dpkg-deb -x ${package} ${WORK_DIR}/root COMMAND_ERROR_IS_FATAL ANY)
endforeach()
# Games built on the engine depend on the package of the SONAME they link, and
# the packages of two SONAMEs install side by side: every file of the runtime
# package is named by its SONAME.
file(GLOB package ${WORK_DIR}/${runtime}_*.deb)
execute_process(COMMAND dpkg-deb -I ${package} shlibs OUTPUT_VARIABLE shlibs COMMAND_ERROR_IS_FATAL ANY)
file(GLOB_RECURSE library ${WORK_DIR}/root/usr/lib/libQelEngine.so.${SOVERSION}.*)
execute_process(COMMAND readelf -d ${library} OUTPUT_VARIABLE dynamic COMMAND_ERROR_IS_FATAL ANY)
if(NOT dynamic MATCHES "SONAME\\)[^\n]*\\[libQelEngine\\.so\\.${SOVERSION}\\]" OR
   NOT shlibs MATCHES "^libQelEngine ${SOVERSION} ${runtime} ")
  message(FATAL_ERROR "the runtime package's library, SONAME and shlibs disagree:\n${dynamic}\n${shlibs}")
endif()
execute_process(COMMAND dpkg-deb -c ${package} OUTPUT_VARIABLE listing COMMAND_ERROR_IS_FATAL ANY)
string(REGEX MATCHALL "[^\n]* \\./[^\n]*[^/\n](\n|$)" files "${listing}")
foreach(file ${files})
  if(NOT file MATCHES "/libQelEngine\\.so\\.${SOVERSION}[. \n]|/doc/${runtime}/")
    message(FATAL_ERROR "the runtime package holds a file another SONAME's package would hold too:\n${file}")
  endif()
endforeach()
include(${CMAKE_CURRENT_LIST_DIR}/run-installed-game.cmake)
run_installed_game(${WORK_DIR}/root/usr/bin/nolt)
