# Runs the C session and then one session per SMT-LIB script in SCRIPTS
# (joined by "|"), each with the C-program trace on (TRACE_DIR/session.c,
# TRACE_DIR/script_<name>.c), builds the program of all the traces against the
# public header, runs it and compares what it prints with the answers the
# sessions got, in the same order.
string(REPLACE "|" ";" scripts "${SCRIPTS}")
file(MAKE_DIRECTORY ${TRACE_DIR})
set(expected "")
foreach(script "" ${scripts})
  if(script STREQUAL "")
    set(trace ${TRACE_DIR}/session.c)
  else()
    get_filename_component(name ${script} NAME_WE)
    set(trace ${TRACE_DIR}/script_${name}.c)
  endif()
  file(REMOVE ${trace} ${ANSWERS})
  execute_process(COMMAND ${SESSION} ${trace} ${ANSWERS} ${script} RESULT_VARIABLE rc ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "the session ${script} failed (exit ${rc}): ${err}")
  endif()
  file(READ ${ANSWERS} answers)
  string(APPEND expected "${answers}")
endforeach()
execute_process(COMMAND ${CMAKE_COMMAND} --build ${BUILD_DIR} --target ${REPLAY_TARGET}
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the traced program does not build:\n${out}${err}")
endif()
execute_process(COMMAND ${REPLAY} RESULT_VARIABLE rc OUTPUT_VARIABLE replayed ERROR_VARIABLE err)
if(NOT rc EQUAL 0 OR NOT replayed STREQUAL expected)
  message(FATAL_ERROR "the traced program (exit ${rc}) printed\n${replayed}\ninstead of\n${expected}\n${err}")
endif()
