# SPDX-License-Identifier: Zlib
# Writes the reference with Doxygen and fails on any undocumented declaration.
#   cmake -DDOXYGEN=<doxygen> -DDOXYFILE=<Doxyfile> -DHEADERS=<file listing the headers> -P reference.cmake
# Doxygen looks at a header's free functions, variables, enums and type names
# only when the header itself is documented, so every header must open with
# a \file comment; one without it is named here, before Doxygen runs.
file(STRINGS ${HEADERS} headers)
set(undocumented "")
foreach(h ${headers})
  if(h MATCHES "\\.h$")
    file(STRINGS ${h} file_comment REGEX "^(///|/\\*\\*|//!) *[\\\\@]file")
    if(NOT file_comment)
      string(APPEND undocumented "\n  ${h}")
    endif()
  endif()
endforeach()
if(undocumented)
  message(FATAL_ERROR "headers without a \\file comment:${undocumented}")
endif()
execute_process(COMMAND ${DOXYGEN} ${DOXYFILE} RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "the reference has undocumented declarations (listed above)")
endif()
