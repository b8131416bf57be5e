# Runs the example program on one regression script and compares with the
# answer its header names:
#   ; expect: sat | unsat | unknown-ok | error: <text>
#   ; options: key=value ...        (optional)
# "unknown-ok" takes unknown as well as the script's ":status", when it has one;
# "error: <text>" wants a non-zero exit and <text> in the message; headers are
# read as UTF-8, so the text may hold any character.
file(STRINGS ${INPUT} expect_line REGEX "^; expect:" LIMIT_COUNT 1 ENCODING UTF-8)
file(STRINGS ${INPUT} options_line REGEX "^; options:" LIMIT_COUNT 1 ENCODING UTF-8)
file(STRINGS ${INPUT} status_line REGEX "set-info :status" ENCODING UTF-8)
if(NOT expect_line)
  message(FATAL_ERROR "${INPUT} has no '; expect:' line")
endif()
string(REGEX REPLACE "^[^:]*expect:[ ]*" "" expected "${expect_line}")
string(STRIP "${expected}" expected)
set(options)
if(options_line)
  string(REGEX REPLACE "^[^:]*options:[ ]*" "" options_text "${options_line}")
  string(STRIP "${options_text}" options_text)
  separate_arguments(options UNIX_COMMAND "${options_text}")
endif()
execute_process(COMMAND ${PROGRAM} ${INPUT} ${options}
                OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc)
string(REGEX MATCH "^[a-z]+" answer "${out}")
if(expected MATCHES "^error:")
  string(REGEX REPLACE "^error:[ ]*" "" text "${expected}")
  string(FIND "${err}" "${text}" at)
  if(rc EQUAL 0 OR at EQUAL -1)
    message(FATAL_ERROR "expected an error with '${text}', got '${answer}' (exit ${rc}): ${err}")
  endif()
elseif(expected STREQUAL "unknown-ok")
  string(REGEX MATCH "(unsat|sat|unknown)" status "${status_line}")
  if(NOT rc EQUAL 0 OR NOT answer MATCHES "^(sat|unsat|unknown)$"
     OR (status AND NOT answer STREQUAL "unknown" AND NOT answer STREQUAL status))
    message(FATAL_ERROR "expected unknown or '${status}', got '${answer}' (exit ${rc}): ${err}")
  endif()
elseif(expected MATCHES "^(sat|unsat)$")
  if(NOT rc EQUAL 0 OR NOT answer STREQUAL expected)
    message(FATAL_ERROR "expected ${expected}, got '${answer}' (exit ${rc}): ${err}")
  endif()
else()
  message(FATAL_ERROR "${INPUT}: unknown expectation '${expected}'")
endif()
