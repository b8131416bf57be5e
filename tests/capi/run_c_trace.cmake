# Runs the C session with the C-program trace on, builds the traced program
# against the public header, runs it and compares what it prints with the
# answers the session got.
get_filename_component(trace_dir ${TRACE} DIRECTORY)
file(MAKE_DIRECTORY ${trace_dir})
file(REMOVE ${TRACE} ${ANSWERS})
execute_process(COMMAND ${SESSION} ${TRACE} ${ANSWERS} RESULT_VARIABLE rc ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the session failed (exit ${rc}): ${err}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} --build ${BUILD_DIR} --target ${REPLAY_TARGET}
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the traced program does not build:\n${out}${err}")
endif()
execute_process(COMMAND ${REPLAY} RESULT_VARIABLE rc OUTPUT_VARIABLE replayed ERROR_VARIABLE err)
file(READ ${ANSWERS} expected)
if(NOT rc EQUAL 0 OR NOT replayed STREQUAL expected)
  message(FATAL_ERROR "the traced program (exit ${rc}) printed\n${replayed}\ninstead of\n${expected}\n${err}")
endif()
