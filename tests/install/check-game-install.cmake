# SPDX-License-Identifier: Zlib
# Installs everything into a fresh prefix: the game with its data, desktop
# entry, icons, metainfo and licence, each accepted by the desktop's own
# validators, and a program that finds the engine relative to itself.
file(REMOVE_RECURSE ${WORK_DIR})
set(prefix ${WORK_DIR}/prefix)
include(${CMAKE_CURRENT_LIST_DIR}/run.cmake)
run(${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix})
set(id org.qelengine.nolt)
foreach(file bin/nolt "share/nolt/Art Assets/Maps/title.bmp" "share/nolt/Art Assets/Actors/protag.bmp"
    share/applications/${id}.desktop share/metainfo/${id}.metainfo.xml share/doc/nolt/LICENSE
    share/icons/hicolor/48x48/apps/${id}.png share/icons/hicolor/64x64/apps/${id}.png
    share/icons/hicolor/128x128/apps/${id}.png share/icons/hicolor/256x256/apps/${id}.png)
  if(NOT EXISTS "${prefix}/${file}")
    message(FATAL_ERROR "the install has no ${file}")
  endif()
endforeach()
# The data exactly as the build has it beside the program.
file(GLOB_RECURSE built RELATIVE "${BUILD_DIR}/game/Art Assets" "${BUILD_DIR}/game/Art Assets/*")
file(GLOB_RECURSE installed RELATIVE "${prefix}/share/nolt/Art Assets" "${prefix}/share/nolt/Art Assets/*")
list(REMOVE_ITEM built assetgen.stamp)
if(NOT built STREQUAL installed)
  message(FATAL_ERROR "the installed data differs from the build's:\n${built}\n---\n${installed}")
endif()
run(desktop-file-validate ${prefix}/share/applications/${id}.desktop)
run(appstreamcli validate --no-net ${prefix}/share/metainfo/${id}.metainfo.xml)
foreach(size 48 64 128 256)
  execute_process(COMMAND file ${prefix}/share/icons/hicolor/${size}x${size}/apps/${id}.png OUTPUT_VARIABLE kind)
  if(NOT kind MATCHES "PNG image data, ${size} x ${size}, 8-bit/color RGBA")
    message(FATAL_ERROR "the ${size} px icon is not a ${size} x ${size} RGBA PNG: ${kind}")
  endif()
endforeach()
execute_process(COMMAND readelf -d ${prefix}/bin/nolt OUTPUT_VARIABLE dynamic COMMAND_ERROR_IS_FATAL ANY)
if(NOT dynamic MATCHES "RUNPATH[^\n]*\\[\\$ORIGIN/\\.\\./${LIBDIR}\\]")
  message(FATAL_ERROR "nolt does not find the engine relative to itself:\n${dynamic}")
endif()
include(${CMAKE_CURRENT_LIST_DIR}/run-installed-game.cmake)
run_installed_game(${prefix}/bin/nolt)
