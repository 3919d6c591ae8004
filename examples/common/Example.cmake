# SPDX-License-Identifier: Zlib
# What every example's project shares: the installed engine, the helpers of
# this folder, and a run path to the engine wherever it was installed.
find_package(QelEngine REQUIRED)
set(QEL_EXAMPLES_COMMON ${CMAKE_CURRENT_LIST_DIR})

# qel_example(<name> <source>...): the example's program.
function(qel_example name)
  add_executable(${name} ${ARGN})
  target_link_libraries(${name} PRIVATE QelEngine::QelEngine)
  target_include_directories(${name} PRIVATE ${QEL_EXAMPLES_COMMON})
  set_target_properties(${name} PROPERTIES BUILD_RPATH "${QelEngine_DIR}/../..")
endfunction()
