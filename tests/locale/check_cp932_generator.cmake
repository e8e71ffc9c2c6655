# Runs the code page 932 table generator and compares its output with the committed table, byte
# for byte. Skips (prints "SKIPPED:") when there is no python3 or it has no cp932 codec.
if(NOT PYTHON3)
  message("SKIPPED: python3 is not installed")
  return()
endif()
execute_process(COMMAND ${PYTHON3} -c "import codecs; codecs.lookup('cp932')" RESULT_VARIABLE has_codec
                OUTPUT_QUIET ERROR_QUIET)
if(NOT has_codec EQUAL 0)
  message("SKIPPED: python3 has no cp932 codec")
  return()
endif()
file(REMOVE ${OUTPUT})
execute_process(COMMAND ${PYTHON3} ${GENERATOR} ${OUTPUT} RESULT_VARIABLE generated)
if(NOT generated EQUAL 0)
  message(FATAL_ERROR "the generator failed (exit ${generated})")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${OUTPUT} ${COMMITTED} RESULT_VARIABLE differs)
if(NOT differs EQUAL 0)
  message(FATAL_ERROR "${COMMITTED} differs from what the generator makes (${OUTPUT}); "
                      "run the generator and commit its output")
endif()
message("the committed table is the generator's output")
