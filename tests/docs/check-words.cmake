# SPDX-License-Identifier: Zlib
# The built reference answers a game programmer's words: each word typed in
# its search box finds a page that leads to the task on the main page and to
# the task's functions, and the task links its example. A case is
# "word|task anchor|function as linked|example", "-" for a task without one.
set(cases
  "collide|task-collide|Sprite::CheckCollisionWithSprite()|pickup"
  "hit|task-collide|Sprite::CollisionWithSprite()|pickup"
  "music|task-music|GameNode::PlayMusic()|sound"
  "save|task-save|Game::SaveGame()|saves"
  "text|task-text|Variable::DisplayType()|textbox"
  "switch|task-levels|Game::NextLevel()|particles"
  "network|task-network|net::AnswerSessionDialogs()|network"
  "scroll|task-scroll|ViewPort::ViewPortScrollingBB()|-")
if(NOT EXISTS ${HTML}/index.html)
  message(FATAL_ERROR "no reference in ${HTML}: build the target reference first")
endif()
file(READ ${HTML}/index.html mainpage)
file(GLOB indexes ${HTML}/search/*.js)
set(search "")
foreach(index ${indexes})
  file(READ ${index} text)
  string(APPEND search "${text}")
endforeach()
set(failures "")
# Notes the failure unless the text holds the string.
macro(expect_in text string failure)
  string(FIND "${text}" "${string}" at)
  if(at EQUAL -1)
    string(APPEND failures "\n\"${word}\": ${failure}")
  endif()
endmacro()
foreach(case ${cases})
  string(REPLACE "|" ";" fields "${case}")
  list(GET fields 0 word)
  list(GET fields 1 task)
  list(GET fields 2 function)
  list(GET fields 3 example)
  # The search box's entries: ['<key>',['<name>',['../<page>',...
  if(NOT search MATCHES "\\['${word}',\\['\\.\\./([^'#]+)'")
    string(APPEND failures "\n\"${word}\": the search finds nothing of that name")
    continue()
  endif()
  set(found ${CMAKE_MATCH_1})
  file(READ ${HTML}/${found} page)
  expect_in("${page}" "index.html#${task}\"" "${found} does not lead to the task ${task}")
  expect_in("${page}" ">${function}</a>" "${found} does not link ${function}")
  # The task's section on the main page links its example.
  string(FIND "${mainpage}" "id=\"${task}\"" start)
  if(start EQUAL -1)
    string(APPEND failures "\n\"${word}\": the main page has no task ${task}")
    continue()
  endif()
  string(SUBSTRING "${mainpage}" ${start} -1 section)
  string(FIND "${section}" "<h2" end)
  string(SUBSTRING "${section}" 0 ${end} section)
  if(NOT example STREQUAL "-")
    expect_in("${section}" "href=\"${example}_2main_8cpp-example.html\"" "the task ${task} does not link the example ${example}")
  endif()
endforeach()
if(failures)
  message(FATAL_ERROR "${failures}")
endif()
