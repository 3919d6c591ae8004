# SPDX-License-Identifier: Zlib
# Runs the reference's check on small headers, one case each: a fully
# documented header passes; each way of leaving a declaration a game can use
# without its comment fails, naming it. A case is "name|what the run
# prints|header text", with ` for the header's semicolons.
set(documented "/// \\file\n/// Shapes.\n#pragma once\n#include \"QelExport.h\"\n")
set(cases
  "documented|ok|/// A shape.\nclass QEL_API Shape {\npublic:\n    /// Its area in square pixels.\n    int Area() const`\nprivate:\n    int area`\n}`\n/// Counts shapes.\nQEL_API int Count()`\n"
  "member function|Member Area() const (function) of class Shape|/// A shape.\nclass QEL_API Shape {\npublic:\n    int Area() const`\n}`\n"
  "protected member|Member Grow(int by) (function) of class Shape|/// A shape.\nclass QEL_API Shape {\nprotected:\n    void Grow(int by)`\n}`\n"
  "data member|Member area (variable) of struct Shape|/// A shape.\nstruct QEL_API Shape {\n    int area`\n}`\n"
  "class|Compound Shape is not documented|class QEL_API Shape {\npublic:\n    int Area() const`\n}`\n"
  "free function|Member Count() (function) of file|QEL_API int Count()`\n"
  "global variable|Member Shapes (variable) of file|extern QEL_API int Shapes`\n"
  "enumeration|Member Kind (enumeration) of file|enum Kind { Round, Square }`\n"
  "header without a file comment|headers without a |NOFILE")
file(REMOVE_RECURSE ${WORK_DIR})
file(WRITE ${WORK_DIR}/QelExport.h "/// \\file\n/// The export macro.\n#pragma once\n/// Marks what the library exports.\n#define QEL_API\n")
set(failures "")
foreach(case ${cases})
  string(REPLACE "|" ";" fields "${case}")
  list(GET fields 0 name)
  list(GET fields 1 expected)
  list(GET fields 2 body)
  string(REPLACE "`" ";" body "${body}")
  string(MAKE_C_IDENTIFIER "${name}" id)
  set(dir ${WORK_DIR}/${id})
  if(body STREQUAL "NOFILE")
    file(WRITE ${dir}/Shapes.h "// Shapes.\n#pragma once\n/// Counts shapes.\nint Count();\n")
  else()
    file(WRITE ${dir}/Shapes.h "${documented}${body}")
  endif()
  file(WRITE ${dir}/headers.txt "${WORK_DIR}/QelExport.h\n${dir}/Shapes.h\n")
  file(WRITE ${dir}/Doxyfile "@INCLUDE = ${SETTINGS}\nINPUT = ${WORK_DIR}/QelExport.h ${dir}/Shapes.h\nOUTPUT_DIRECTORY = ${dir}\nSTRIP_FROM_PATH = ${dir}\n")
  execute_process(COMMAND ${CMAKE_COMMAND} -DDOXYGEN=${DOXYGEN} -DDOXYFILE=${dir}/Doxyfile
      -DHEADERS=${dir}/headers.txt -P ${REFERENCE}
    RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(expected STREQUAL "ok")
    if(NOT result EQUAL 0)
      string(APPEND failures "\n${name}: expected to pass, failed with:\n${out}")
    endif()
  elseif(result EQUAL 0)
    string(APPEND failures "\n${name}: passed, expected to fail with \"${expected}\"")
  else()
    string(FIND "${out}" "${expected}" at)
    if(at EQUAL -1)
      string(APPEND failures "\n${name}: failed without \"${expected}\":\n${out}")
    endif()
  endif()
endforeach()
if(failures)
  message(FATAL_ERROR "${failures}")
endif()
