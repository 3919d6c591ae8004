# SPDX-License-Identifier: Zlib
cmake_minimum_required(VERSION 3.25)
# The engine alone, as a packager builds it: with the game and the tests
# switched off it configures, builds and installs, and nothing of the game or
# the tests is built. Only the engine's own pkg-config modules are visible, so
# a dependency of the game or the tests that crept back into the engine's
# configuration stops it.
file(REMOVE_RECURSE ${WORK_DIR})
set(modules ${WORK_DIR}/pkgconfig)
file(MAKE_DIRECTORY ${modules})
# The engine's modules and every module they require.
set(queue sdl2 SDL2_ttf fontconfig libjpeg imgui stb libpng libgif libtiff-4 sndfile samplerate libsystemd x11)
set(seen)
while(queue)
  list(POP_FRONT queue module)
  if(module IN_LIST seen)
    continue()
  endif()
  list(APPEND seen ${module})
  execute_process(COMMAND ${PKG_CONFIG} --path ${module} OUTPUT_VARIABLE pc OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(pc)
    file(CREATE_LINK ${pc} ${modules}/${module}.pc SYMBOLIC)
  endif()
  execute_process(COMMAND ${PKG_CONFIG} --print-requires --print-requires-private ${module} OUTPUT_VARIABLE required)
  string(REGEX MATCHALL "(^|\n)[^ \n]+" required "${required}")
  foreach(r ${required})
    string(STRIP "${r}" r)
    list(APPEND queue ${r})
  endforeach()
endwhile()
set(ENV{PKG_CONFIG_LIBDIR} ${modules})
unset(ENV{PKG_CONFIG_PATH})
include(${CMAKE_CURRENT_LIST_DIR}/run.cmake)
# Unoptimized: the build only has to succeed.
run(${CMAKE_COMMAND} -S ${SOURCE_DIR} -B ${WORK_DIR}/build -G Ninja -DCMAKE_BUILD_TYPE=None -DCMAKE_CXX_FLAGS=-O0
  -DQEL_BUILD_GAME=OFF -DQEL_BUILD_TESTS=OFF -DCMAKE_CXX_COMPILER=${CXX} ${LAUNCHER})
run(${CMAKE_COMMAND} --build ${WORK_DIR}/build)
run(${CMAKE_COMMAND} --install ${WORK_DIR}/build --prefix ${WORK_DIR}/prefix)
file(GLOB_RECURSE programs LIST_DIRECTORIES false ${WORK_DIR}/build/nolt ${WORK_DIR}/build/*/nolt
  ${WORK_DIR}/build/*/test_* ${WORK_DIR}/build/*/bench_* ${WORK_DIR}/build/*/assetgen)
if(programs)
  message(FATAL_ERROR "the engine-only build built programs of the game or the tests: ${programs}")
endif()
file(GLOB library ${WORK_DIR}/prefix/${LIBDIR}/libQelEngine.so.*.*)
if(NOT library OR NOT EXISTS ${WORK_DIR}/prefix/include/QelEngine/QelEngine.h)
  message(FATAL_ERROR "the engine-only install has no library or no headers")
endif()
