# Fails when the committed grammar is not what tobz_grammar_gen writes now.
execute_process(COMMAND ${GEN} OUTPUT_VARIABLE generated RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "tobz_grammar_gen failed")
endif()
file(READ ${GRAMMAR} committed)
if(NOT generated STREQUAL committed)
  message(FATAL_ERROR "${GRAMMAR} is out of date with the keyword tables: run make vscode-grammar")
endif()
