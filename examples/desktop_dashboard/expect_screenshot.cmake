# Runs PROGRAM QT_ARGUMENTS --fail r-4 --screenshot PICTURE (QT_ARGUMENTS, a ;-list, may be
# empty) and checks that it succeeds and writes a PNG file.
file(REMOVE "${PICTURE}")
execute_process(COMMAND "${PROGRAM}" ${QT_ARGUMENTS} --fail r-4 --screenshot "${PICTURE}"
  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "exit status ${status}\nstdout: ${out}\nstderr: ${err}")
endif()
if(NOT EXISTS "${PICTURE}")
  message(FATAL_ERROR "no picture at ${PICTURE}\nstdout: ${out}")
endif()
file(READ "${PICTURE}" signature LIMIT 8 HEX)
if(NOT signature STREQUAL "89504e470d0a1a0a")
  message(FATAL_ERROR "${PICTURE} is not a PNG file (it starts with ${signature})")
endif()
message(STATUS "${out}")
