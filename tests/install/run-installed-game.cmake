# SPDX-License-Identifier: Zlib
# run_installed_game(<nolt>): the game test that plays an installed nolt from
# its read-only tree as an unprivileged user, saving and loading in a fresh
# HOME; stops the script with its output when it fails or is skipped.
function(run_installed_game nolt)
  execute_process(COMMAND ${CMAKE_COMMAND} -E env QEL_INSTALLED_NOLT=${nolt} SDL_AUDIODRIVER=dummy
      ${TEST_GAME} --gtest_filter=ProgramProcess.AnInstalledGameRunsFromItsReadOnlyTreeAsAnUnprivilegedUser
    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0 OR NOT out MATCHES "\\[  PASSED  \\] 1 test")
    message(FATAL_ERROR "the installed game ${nolt} did not play as a player's:\n${out}\n${err}")
  endif()
endfunction()
