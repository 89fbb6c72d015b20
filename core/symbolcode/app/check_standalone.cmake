# Runs the stand-alone program: it must end with status 0 and its output must
# begin with the banner line. (A PASS_REGULAR_EXPRESSION alone would let a
# failing run pass, since ctest then ignores the exit status.)
execute_process(COMMAND "${PROGRAM}" RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "stand-alone run failed (${status}): ${err}")
endif()
if(NOT out MATCHES "^standalone!!!\n")
  message(FATAL_ERROR "stand-alone run does not begin with the banner line: ${out}")
endif()
message(STATUS "${out}")
