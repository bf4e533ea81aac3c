# Runs "korvane --selftest" with a data folder and a temporary folder of its
# own and expects the passed verdict, nothing on the error output (the
# reader's notes are for a debug switch, not for a normal run) and nothing left
# in the temporary folder but the report named there; the report is printed
# either way.
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/home ${WORK}/tmp)
set(ENV{KORVANE_HOME} ${WORK}/home)
set(ENV{TMPDIR} ${WORK}/tmp)
set(ENV{QT_QPA_PLATFORM} offscreen)
unset(ENV{KORVANE_TALLY_PORT})
unset(ENV{QT_LOGGING_RULES})
execute_process(COMMAND ${KORVANE} --selftest ${WORK}/tmp/selftest.txt RESULT_VARIABLE status ERROR_VARIABLE errors)
file(READ ${WORK}/tmp/selftest.txt report)
message("${report}")
if(NOT status EQUAL 0 OR NOT report MATCHES "SELFTEST PASSED\n$")
  message(FATAL_ERROR "the self-test did not pass (exit ${status})")
endif()
if(NOT errors STREQUAL "")
  message(FATAL_ERROR "the self-test printed on its error output:\n${errors}")
endif()
file(GLOB left RELATIVE ${WORK}/tmp LIST_DIRECTORIES true ${WORK}/tmp/*)
if(NOT left STREQUAL "selftest.txt")
  message(FATAL_ERROR "the self-test left in the temporary folder: ${left}")
endif()
