# Runs the example program on one script and compares its first line with the
# answer the script names in its ":status" info.
file(STRINGS ${INPUT} status_line REGEX "set-info :status")
string(REGEX MATCH "(unsat|sat|unknown)" expected "${status_line}")
execute_process(COMMAND ${PROGRAM} ${INPUT} OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc)
string(REGEX MATCH "^[a-z]+" answer "${out}")
if(NOT rc EQUAL 0 OR NOT answer STREQUAL expected)
  message(FATAL_ERROR "expected ${expected}, got '${answer}' (exit ${rc}): ${err}")
endif()
