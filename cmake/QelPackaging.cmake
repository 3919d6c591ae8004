# SPDX-License-Identifier: Zlib
# Debian packages with `cpack -G DEB`: the engine's runtime library
# (libqelengine<major>), its development files (libqelengine-dev) and, when the
# game is built, the game with its data (nolt). Their dependencies on system
# libraries come from dpkg-shlibdeps.
set(qel_maintainer "The QelEngine and nolt developers <maintainers@qelengine.org>")
set(qel_runtime_package libqelengine${PROJECT_VERSION_MAJOR})
set(qel_packages runtime ${qel_runtime_package} development libqelengine-dev)
if(TARGET nolt)
  list(APPEND qel_packages game nolt)
endif()

# What Debian asks of every package's documentation folder: the copyright and
# a changelog. Installed only when the component is asked for by name, as
# CPack does, so that `cmake --install` leaves them out.
string(TIMESTAMP qel_changelog_date "%a, %d %b %Y %H:%M:%S +0000" UTC)
set(qel_copyright "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: QelEngine and nolt

Files: *
Copyright: 2026 The QelEngine and nolt developers
License: Zlib
")
file(STRINGS ${PROJECT_SOURCE_DIR}/LICENSE licence_lines)
list(POP_FRONT licence_lines)
foreach(line ${licence_lines})
  if(line STREQUAL "")
    string(APPEND qel_copyright " .\n")
  else()
    string(APPEND qel_copyright " ${line}\n")
  endif()
endforeach()
set(qel_packages_left ${qel_packages})
while(qel_packages_left)
  list(POP_FRONT qel_packages_left component package)
  set(doc ${PROJECT_BINARY_DIR}/debian-doc/${package})
  file(WRITE ${doc}/copyright "${qel_copyright}")
  file(WRITE ${doc}/changelog "${package} (${PROJECT_VERSION}) unstable; urgency=medium

  * Release ${PROJECT_VERSION}.

 -- ${qel_maintainer}  ${qel_changelog_date}
")
  file(ARCHIVE_CREATE OUTPUT ${doc}/changelog.gz PATHS ${doc}/changelog FORMAT raw COMPRESSION GZip
    COMPRESSION_LEVEL 9)
  install(FILES ${doc}/copyright ${doc}/changelog.gz DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${package}
    COMPONENT ${component} EXCLUDE_FROM_ALL)
  string(TOUPPER ${component} COMPONENT)
  set(CPACK_DEBIAN_${COMPONENT}_PACKAGE_NAME ${package})
endwhile()

set(CPACK_PACKAGE_NAME qelengine)
set(CPACK_PACKAGE_VENDOR "The QelEngine and nolt developers")
set(CPACK_PACKAGE_CONTACT "${qel_maintainer}")
set(CPACK_PACKAGE_HOMEPAGE_URL https://qelengine.org/)
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_ENABLE_COMPONENT_DEPENDS ON)
# The game's use of the engine library is the runtime package's, named through
# the component's dependency: dpkg-shlibdeps finds the library in that
# package's staging folder, beside the one it works in, and asks nothing more.
if(NOT IS_ABSOLUTE "${CMAKE_INSTALL_LIBDIR}")
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS "../runtime/usr/${CMAKE_INSTALL_LIBDIR}")
endif()
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_COMPONENTS_ALL runtime development)

set(CPACK_COMPONENT_RUNTIME_DESCRIPTION "2D game engine - runtime library
QelEngine runs 2D games: window and frame loop, display surfaces and screen
transitions, keyboard and mouse, sound and music, peer-to-peer network play,
levels, maps, sprites, behaviours, save games and input replays.
.
This package holds the shared library that games built on the engine use.")
set(CPACK_DEBIAN_RUNTIME_PACKAGE_SECTION libs)
# The library's shlibs file, for the packages of games built on it, and the
# trigger that refreshes the linker's cache once it is installed.
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
file(WRITE ${PROJECT_BINARY_DIR}/debian-doc/triggers "activate-noawait ldconfig\n")
set(CPACK_DEBIAN_RUNTIME_PACKAGE_CONTROL_EXTRA ${PROJECT_BINARY_DIR}/debian-doc/triggers)
# MIDI music: the synthesizer is opened when it first plays, with a General
# MIDI soundfont; without them the music is silent.
set(CPACK_DEBIAN_RUNTIME_PACKAGE_RECOMMENDS "libfluidsynth3, fluid-soundfont-gm")

set(CPACK_COMPONENT_DEVELOPMENT_DESCRIPTION "2D game engine - development files
QelEngine runs 2D games: window and frame loop, display surfaces and screen
transitions, keyboard and mouse, sound and music, peer-to-peer network play,
levels, maps, sprites, behaviours, save games and input replays.
.
This package holds the headers, the CMake package and the pkg-config file
to build games on the engine.")
set(CPACK_COMPONENT_DEVELOPMENT_DEPENDS runtime)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_ARCHITECTURE_DEPENDENT ON)

if(TARGET nolt)
  list(APPEND CPACK_COMPONENTS_ALL game)
  set(CPACK_COMPONENT_GAME_DESCRIPTION "platform game of 34 levels in four worlds
nolt is a platform game: run, jump and shoot from the Menu through 34 playing
levels in four worlds, three interludes and the credits. It saves by itself
and records replays of play.")
  set(CPACK_COMPONENT_GAME_DEPENDS runtime)
  # Not "games": Debian keeps that section's programs in /usr/games, and nolt
  # installs in bin/ as every other install of it does.
  set(CPACK_DEBIAN_GAME_PACKAGE_SECTION x11)
endif()

include(CPack)
