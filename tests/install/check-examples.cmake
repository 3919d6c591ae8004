# SPDX-License-Identifier: Zlib
# Installs the engine's runtime and development files into a fresh prefix,
# builds every program of examples/ against it, runs each unattended for a
# fixed number of frames and compares its last frame with the reference
# picture beside its code: an example that stops working fails here.
file(REMOVE_RECURSE ${WORK_DIR})
include(${CMAKE_CURRENT_LIST_DIR}/run.cmake)

foreach(component runtime development)
  run(${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${WORK_DIR}/prefix --component ${component})
endforeach()
run(${CMAKE_COMMAND} -S ${EXAMPLES_DIR} -B ${WORK_DIR}/build -G Ninja -DCMAKE_PREFIX_PATH=${WORK_DIR}/prefix
    -DCMAKE_CXX_COMPILER=${CXX} ${LAUNCHER})
run(${CMAKE_COMMAND} --build ${WORK_DIR}/build)

set(ENV{SDL_VIDEODRIVER} dummy)
set(ENV{SDL_AUDIODRIVER} dummy)
set(ENV{QEL_EXAMPLE_FRAMES} 150)
file(GLOB references ${EXAMPLES_DIR}/*/reference.png)
if(NOT references)
  message(FATAL_ERROR "no example has a reference picture")
endif()
set(failed "")
foreach(reference ${references})
  get_filename_component(folder ${reference} DIRECTORY)
  get_filename_component(example ${folder} NAME)
  # Each runs in a folder of its own, with its own lock and files.
  set(play ${WORK_DIR}/play/${example})
  file(MAKE_DIRECTORY ${play}/run ${play}/tmp)
  set(ENV{XDG_RUNTIME_DIR} ${play}/run)
  set(ENV{XDG_DATA_HOME} ${play}/data)
  set(ENV{XDG_STATE_HOME} ${play}/state)
  set(ENV{TMPDIR} ${play}/tmp)
  set(ENV{QEL_EXAMPLE_SHOT} ${play}/last-frame.bmp)
  execute_process(COMMAND timeout 60 ${WORK_DIR}/build/${example}/${example} WORKING_DIRECTORY ${play}
    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0 OR NOT EXISTS ${play}/last-frame.bmp)
    string(APPEND failed "${example} ended with status ${rc} and no last frame:\n${out}\n${err}\n")
    continue()
  endif()
  # What an example writes goes to its XDG folders, never where it was started.
  file(GLOB left RELATIVE ${play} ${play}/*)
  list(REMOVE_ITEM left run tmp data state last-frame.bmp)
  if(left)
    string(APPEND failed "${example} left ${left} in its working directory\n")
  endif()
  # Within 8 per channel, 1 pixel in 200 may differ: fonts and blending may
  # round differently from one library version to the next.
  execute_process(COMMAND ${COMPARE_FRAME} ${play}/last-frame.bmp ${reference} 8 5
    RESULT_VARIABLE rc ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    string(APPEND failed "${example}: ${err}")
  endif()
endforeach()
if(failed)
  message(FATAL_ERROR "${failed}")
endif()
