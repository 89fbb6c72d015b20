# Runs a stand-alone program for a test: it must end with status 0 (a
# PASS_REGULAR_EXPRESSION alone would let a failing run pass, since ctest then
# ignores the exit status) and its output must match what is asked.
#   PROGRAM       the program
#   OUTPUT_BEGINS the output must begin with this line
#   OUTPUT_IS     the output must be exactly this text, with nothing on the
#                 error stream
#   WORKDIR       run in this folder, made empty first, and fail if the run
#                 leaves anything in it
if(WORKDIR)
  file(REMOVE_RECURSE "${WORKDIR}")
  file(MAKE_DIRECTORY "${WORKDIR}")
else()
  set(WORKDIR ".")
endif()
execute_process(COMMAND "${PROGRAM}" WORKING_DIRECTORY "${WORKDIR}"
                RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "stand-alone run failed (${status}): ${err}")
endif()
if(DEFINED OUTPUT_BEGINS)
  string(FIND "${out}" "${OUTPUT_BEGINS}\n" at)
  if(NOT at EQUAL 0)
    message(FATAL_ERROR "stand-alone run does not begin with the line '${OUTPUT_BEGINS}': ${out}")
  endif()
endif()
if(DEFINED OUTPUT_IS)
  if(NOT out STREQUAL "${OUTPUT_IS}\n")
    message(FATAL_ERROR "stand-alone run printed something else than '${OUTPUT_IS}': '${out}'")
  endif()
  if(NOT err STREQUAL "")
    message(FATAL_ERROR "stand-alone run wrote to the error stream: '${err}'")
  endif()
endif()
if(NOT WORKDIR STREQUAL ".")
  file(GLOB left "${WORKDIR}/*")
  if(left)
    message(FATAL_ERROR "stand-alone run left files behind: ${left}")
  endif()
  file(REMOVE_RECURSE "${WORKDIR}")
endif()
message(STATUS "${out}")
