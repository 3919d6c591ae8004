# SPDX-License-Identifier: Zlib
# The ABI check's rule on a small library of its own: the same interface and
# additions pass; a moved field, a removed function and a moved SONAME fail,
# each with what to do.
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR}/include)
file(COPY ${CASES_DIR}/Counter.h DESTINATION ${WORK_DIR}/include)
include(${CMAKE_CURRENT_LIST_DIR}/run.cmake)

# version(<name> <soname> <definitions>...): the library built as a release
# with debugging information, and its interface as the check reads it.
function(version name soname)
  set(definitions)
  foreach(d ${ARGN})
    list(APPEND definitions -D${d})
  endforeach()
  run(${CXX} -std=c++20 -O2 -g -fPIC -fvisibility=hidden -shared -Wl,-soname,${soname} ${definitions}
      -I${WORK_DIR}/include ${CASES_DIR}/Counter.cpp -o ${WORK_DIR}/${name}.so)
  run(${CHECK_ABI} --dump ${WORK_DIR}/${name}.so ${WORK_DIR}/include ${WORK_DIR}/${name}.abi)
endfunction()
version(baseline libcounter.so.1)
version(same libcounter.so.1)
version(added libcounter.so.1 FUNCTION_ADDED)
version(moved libcounter.so.1 FIELD_INSERTED)
version(removed libcounter.so.1 FUNCTION_REMOVED)
version(renamed libcounter.so.2 FIELD_INSERTED)

# <version> <passes> <what the check says>
set(cases
  "same|0|keeps the interface"
  "added|0|compatible additions"
  "moved|1|an incompatible change.*move the SONAME.*--renew"
  "removed|1|an incompatible change"
  "renamed|1|SONAME moved from libcounter.so.1 to libcounter.so.2.*--renew")
foreach(case ${cases})
  string(REPLACE "|" ";" case "${case}")
  list(GET case 0 name)
  list(GET case 1 expected)
  list(GET case 2 says)
  execute_process(COMMAND ${CHECK_ABI} --compare ${WORK_DIR}/baseline.abi ${WORK_DIR}/${name}.abi ${WORK_DIR}/include
    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL expected OR NOT "${out}${err}" MATCHES "${says}")
    message(FATAL_ERROR "the check of the ${name} version ended with ${rc} (expected ${expected}) "
                        "without saying '${says}':\n${out}\n${err}")
  endif()
endforeach()
