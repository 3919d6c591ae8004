# SPDX-License-Identifier: Zlib
# Installs the engine into a fresh prefix and builds outside projects on it:
# with CMake (find_package), a resource check and the game program that the
# README shows game programmers first, which then plays on the README's
# bitmaps, as do games that misuse the engine and one whose sprites meet; then,
# with the installed tree moved elsewhere, the same game program with pkg-config.
file(REMOVE_RECURSE ${WORK_DIR})
include(${CMAKE_CURRENT_LIST_DIR}/run.cmake)

# The first C++ example of the README's section for game programmers.
file(READ ${README} readme)
string(FIND "${readme}" "## Building a game on the engine" section)
if(section EQUAL -1)
  message(FATAL_ERROR "the README has no section for game programmers")
endif()
string(SUBSTRING "${readme}" ${section} -1 readme)
string(FIND "${readme}" "```cpp\n" open)
if(open EQUAL -1)
  message(FATAL_ERROR "the README's section for game programmers shows no C++ program")
endif()
math(EXPR open "${open} + 7")
string(SUBSTRING "${readme}" ${open} -1 readme)
string(FIND "${readme}" "```" close)
string(SUBSTRING "${readme}" 0 ${close} example)
set(game_main ${WORK_DIR}/game/main.cpp)
file(WRITE ${game_main} "${example}")

run(${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${WORK_DIR}/prefix)
# What a game's start does not need is not linked: the synthesizer is opened
# when MIDI music first plays, and no image library is used at all.
file(GLOB installed_library ${WORK_DIR}/prefix/${LIBDIR}/libQelEngine.so.*.*)
execute_process(COMMAND readelf -d ${installed_library} OUTPUT_VARIABLE needed COMMAND_ERROR_IS_FATAL ANY)
if(needed MATCHES "libfluidsynth|libSDL2_image")
  message(FATAL_ERROR "the engine links a library it opens only when needed, or no longer uses:\n${needed}")
endif()
run(${CMAKE_COMMAND} -S ${CONSUMER_DIR} -B ${WORK_DIR}/build -G Ninja -DCMAKE_PREFIX_PATH=${WORK_DIR}/prefix
    -DCMAKE_CXX_COMPILER=${CXX} -DGAME_MAIN=${game_main} ${LAUNCHER})
run(${CMAKE_COMMAND} --build ${WORK_DIR}/build)
run(${WORK_DIR}/build/consumer)
run(${WORK_DIR}/build/readback)
run(${WORK_DIR}/build/prefixed)

# The installed platform headers are the services a game calls itself and the
# few types the engine's classes hold; no header of the platform layer's own
# workings (the display, surfaces, pixel memory) is among them.
file(GLOB installed_platform RELATIVE ${WORK_DIR}/prefix/include/QelEngine/platform
  ${WORK_DIR}/prefix/include/QelEngine/platform/*.h)
set(platform_for_games GamePads.h GammaRampTable.h Handles.h MessageBox.h MessageQueue.h Palette.h Paths.h
  Presentation.h Process.h Resources.h UserFolders.h)
if(NOT installed_platform STREQUAL platform_for_games)
  message(FATAL_ERROR "installed platform headers: ${installed_platform}\nexpected: ${platform_for_games}")
endif()
foreach(h QelEngine.h QelEngine/QelEngine.h)
  if(NOT EXISTS ${WORK_DIR}/prefix/include/${h})
    message(FATAL_ERROR "the install has no include/${h}")
  endif()
endforeach()

# The README's game runs on the bitmaps the README's command makes: a game has no
# end of its own, so still running after a few seconds is success, and a fatal
# exit (a missing bitmap, a failed set-up) is not. Its lock is its own.
# The games below name themselves: their lock, log and saves go to folders of
# the test's own, below the folder given.
function(use_folders_in dir)
  file(MAKE_DIRECTORY ${dir}/run)
  set(ENV{XDG_RUNTIME_DIR} ${dir}/run)
  set(ENV{XDG_DATA_HOME} ${dir}/data)
  set(ENV{XDG_STATE_HOME} ${dir}/state)
endfunction()
set(play_dir ${WORK_DIR}/play)
run(${EXAMPLE_BITMAPS} ${play_dir})
use_folders_in(${play_dir})
set(ENV{SDL_VIDEODRIVER} dummy)
set(ENV{SDL_AUDIODRIVER} dummy)
execute_process(COMMAND timeout 4 ${WORK_DIR}/build/mygame WORKING_DIRECTORY ${play_dir}
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 124)
  message(FATAL_ERROR "the README's game ended (status ${rc}) instead of playing:\n${out}\n${err}")
endif()
if(NOT EXISTS ${play_dir}/state/mygame/Qel.log OR EXISTS ${play_dir}/Qel.log)
  message(FATAL_ERROR "the README's game did not keep its log in its state folder")
endif()

# Games that misuse the engine, one way each: the report names the object and
# what was wrong, once however often the game repeats it, beside the engine's
# own sentence, and the game plays on (status 0) unless its set-up cannot.
# Reports go to the game's log; message boxes, headless, to standard error.
set(misuse_dir ${WORK_DIR}/misuse)
use_folders_in(${misuse_dir})
set(misuse_failures "")
# misuse(<case> <status> <game> [BOX <text>...] [LOG <text>...]): each text
# stands exactly once in the boxes or in the log of the game named.
function(misuse case status game)
  cmake_parse_arguments(PARSE_ARGV 3 expect "" "" "BOX;LOG")
  file(REMOVE_RECURSE ${misuse_dir}/state)
  execute_process(COMMAND timeout 60 ${WORK_DIR}/build/misuse ${case} ${play_dir} WORKING_DIRECTORY ${misuse_dir}
    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE boxes)
  set(log "")
  if(EXISTS ${misuse_dir}/state/${game}/Qel.log)
    file(READ ${misuse_dir}/state/${game}/Qel.log log)
  endif()
  set(wrong "")
  if(NOT rc EQUAL ${status})
    string(APPEND wrong "ended with status ${rc}, not ${status}\n")
  endif()
  foreach(where BOX LOG)
    if(where STREQUAL "BOX")
      set(text "${boxes}")
    else()
      set(text "${log}")
    endif()
    foreach(expected IN LISTS expect_${where})
      string(FIND "${text}" "${expected}" first)
      string(FIND "${text}" "${expected}" last REVERSE)
      if(first EQUAL -1)
        string(APPEND wrong "${where} lacks: ${expected}\n")
      elseif(NOT first EQUAL last)
        string(APPEND wrong "${where} repeats: ${expected}\n")
      endif()
    endforeach()
  endforeach()
  if(wrong)
    set(misuse_failures "${misuse_failures}misuse ${case}:\n${wrong}standard error:\n${boxes}\nlog:\n${log}\n"
      PARENT_SCOPE)
  endif()
endfunction()
misuse(frame-size 0 misuse LOG
  "Object name : actor 0, animation 0, frame 0"
  "Frame 0 of animation 0 of actor 0 (walker.bmp) is -32 x 32 pixels: its Width and Height must be the size of its picture")
misuse(world-width 0 misuse LOG
  "The world width of level \"Level_1\" is -640 pixels (taken as 4294966656): it must be 0 or more.")
misuse(actor-index 0 misuse LOG
  "Error Message : Animation 0 not found. Actor 7, given to the sprite \"ghost\", was never built")
misuse(sound-name 0 misuse LOG
  "Target Function : void GameNode::PlaySFX(const char *)\nError Message : The sound file nosuchsound does not exist. No sound effect of the level \"Level_1\" is named \"nosuchsound\": the name is the one given to AddSFX, not a file's.")
# A bad save keeps the box's words; the file and why it was refused go to the log.
misuse(load-missing 0 misuse BOX "Error: Error loading file." LOG
  "Error loading file. ${misuse_dir}/data/misuse/missing.sav: there is no such file.")
misuse(load-garbage 0 misuse BOX "Error: Error loading file." LOG
  "Error loading file. ${misuse_dir}/data/misuse/garbage.sav: it is no saved game")
misuse(save-other 0 othergame)
misuse(load-other 0 misuse BOX "Error: Error loading file." LOG
  "Error loading file. ${misuse_dir}/data/othergame/other.sav: its level number is 7, and this game has no such level: it was saved by another game.")
misuse(display-mode 1 misuse BOX
  "Exit error.: Internal error!\nThe mode -640 X 480 X 32 is not supported. The game's Mode hook gives SetMode a width and a height of 1 pixel or more")
# Which character, where, which box (a list of two: a semicolon parts them).
set(outside "The main character \"hero\" of level \"Level_1\" stands at x 20..51, y 20..51 of the world"
  "the scrolling box is x 240..400, y 160..320: ViewPortScrollingBB(240, 160, 160, 160) from the view's corner at (0, 0)")
misuse(scroll-box 1 misuse
  BOX "Exit error.: The main character must be inside the viewport scrolling bounding box.\nMove the" ${outside}
  LOG "The main character must be inside the viewport scrolling bounding box.\nMove the" ${outside})
if(misuse_failures)
  message(FATAL_ERROR "${misuse_failures}")
endif()

# A game whose sprites meet as the README's recipe sets them up, copied before a
# save that loads back and plays on, and a paused sprite moved by its fields.
set(meet_dir ${WORK_DIR}/meet)
use_folders_in(${meet_dir})
execute_process(COMMAND timeout 60 ${WORK_DIR}/build/meet ${play_dir} WORKING_DIRECTORY ${meet_dir}
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0 OR err MATCHES "Error" OR NOT EXISTS ${meet_dir}/data/meet/meet.sav)
  message(FATAL_ERROR "the game whose sprites meet ended with status ${rc}:\n${out}\n${err}")
endif()

# pkg-config finds the tree from where its QelEngine.pc now lies.
file(RENAME ${WORK_DIR}/prefix ${WORK_DIR}/moved)
set(ENV{PKG_CONFIG_PATH} ${WORK_DIR}/moved/${LIBDIR}/pkgconfig)
execute_process(COMMAND ${PKG_CONFIG} --variable=includedir QelEngine OUTPUT_VARIABLE includedir
  OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE rc)
file(REAL_PATH "${includedir}" includedir)
file(REAL_PATH ${WORK_DIR}/moved moved)
if(NOT rc EQUAL 0 OR NOT includedir MATCHES "^${moved}/" OR NOT EXISTS ${includedir}/QelEngine.h)
  message(FATAL_ERROR "QelEngine.pc does not lead to the moved tree: includedir '${includedir}'")
endif()
execute_process(COMMAND ${PKG_CONFIG} --cflags --libs QelEngine OUTPUT_VARIABLE flags
  OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
separate_arguments(flags UNIX_COMMAND "${flags}")
execute_process(COMMAND ${PKG_CONFIG} --variable=libdir QelEngine OUTPUT_VARIABLE libdir
  OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
run(${CXX} ${game_main} ${flags} -Wl,-rpath,${libdir} -o ${WORK_DIR}/mygame)
# The old include form, and the prefixed one beside a game's own sprites/ folder.
file(WRITE ${WORK_DIR}/old-form.cpp "#include <QelEngine.h>\nint main() { return Sprite::DisplayListCount > 0 ? 0 : 1; }\n")
run(${CXX} -fsyntax-only ${WORK_DIR}/old-form.cpp ${flags})
run(${CXX} -I${CONSUMER_DIR}/own ${CONSUMER_DIR}/prefixed.cpp ${flags} -Wl,-rpath,${libdir}
    -o ${WORK_DIR}/prefixed)
run(${WORK_DIR}/prefixed)
# The program finds the library through its run path alone.
execute_process(COMMAND ldd ${WORK_DIR}/mygame OUTPUT_VARIABLE linked)
if(NOT linked MATCHES "libQelEngine[^\n]*=> [^\n]*/moved/")
  message(FATAL_ERROR "the program does not find the moved library:\n${linked}")
endif()
