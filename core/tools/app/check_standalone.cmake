# Runs the helper library as a program of its own in an empty folder: it must
# end with status 0, print exactly the line "standalone-mode", nothing on the
# error stream, and leave the folder empty (nothing else happens).
file(REMOVE_RECURSE "${WORKDIR}")
file(MAKE_DIRECTORY "${WORKDIR}")
execute_process(COMMAND "${PROGRAM}" WORKING_DIRECTORY "${WORKDIR}"
                RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "stand-alone run failed (${status}): ${err}")
endif()
if(NOT out STREQUAL "standalone-mode\n")
  message(FATAL_ERROR "stand-alone run printed something else than the one line: '${out}'")
endif()
if(NOT err STREQUAL "")
  message(FATAL_ERROR "stand-alone run wrote to the error stream: '${err}'")
endif()
file(GLOB left "${WORKDIR}/*")
if(left)
  message(FATAL_ERROR "stand-alone run left files behind: ${left}")
endif()
file(REMOVE_RECURSE "${WORKDIR}")
