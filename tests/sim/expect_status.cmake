# Runs the command given as CMD (a ;-list) and fails unless it exits with STATUS and, when
# STDERR_HAS is set, its standard error contains that text.
execute_process(COMMAND ${CMD} RESULT_VARIABLE result OUTPUT_QUIET ERROR_VARIABLE err)
if(NOT result EQUAL STATUS)
  message(FATAL_ERROR "exit status ${result}, expected ${STATUS}; stderr: ${err}")
endif()
if(DEFINED STDERR_HAS AND NOT err MATCHES "${STDERR_HAS}")
  message(FATAL_ERROR "stderr lacks '${STDERR_HAS}': ${err}")
endif()
