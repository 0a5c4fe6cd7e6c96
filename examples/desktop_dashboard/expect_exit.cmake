# Runs PROGRAM with ARGS (a ;-list) and checks its exit status against STATUS and its standard
# output and error against the regular expressions STDOUT and STDERR (an empty STDERR means nothing
# may be written there).
execute_process(COMMAND "${PROGRAM}" ${ARGS}
  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
set(report "exit status ${status}\nstdout: ${out}\nstderr: ${err}")
if(NOT status STREQUAL "${STATUS}")
  message(FATAL_ERROR "expected exit status ${STATUS}, got ${report}")
endif()
if(NOT out MATCHES "${STDOUT}")
  message(FATAL_ERROR "stdout does not match '${STDOUT}': ${report}")
endif()
if(STDERR STREQUAL "")
  if(NOT err STREQUAL "")
    message(FATAL_ERROR "expected nothing on stderr: ${report}")
  endif()
elseif(NOT err MATCHES "${STDERR}")
  message(FATAL_ERROR "stderr does not match '${STDERR}': ${report}")
endif()
