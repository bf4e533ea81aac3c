# Runs "korvane --selftest" on a broken installation and expects the report
# and the exit code to say what is wrong and how to mend it: no OCR engine on
# the search path, language data missing, a report path that cannot be written.
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/home)
set(ENV{KORVANE_HOME} ${WORK}/home)
set(ENV{QT_QPA_PLATFORM} offscreen)
unset(ENV{KORVANE_TALLY_PORT})

function(expect_failed_report name wanted)
  execute_process(COMMAND ${KORVANE} --selftest ${WORK}/${name}.txt RESULT_VARIABLE status)
  file(READ ${WORK}/${name}.txt report)
  message("${report}")
  if(NOT status EQUAL 1 OR NOT report MATCHES "SELFTEST FAILED\n$")
    message(FATAL_ERROR "${name}: the self-test did not fail (exit ${status})")
  endif()
  string(FIND "${report}" "${wanted}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "${name}: the report does not say \"${wanted}\"")
  endif()
endfunction()

set(path $ENV{PATH})
set(ENV{PATH} ${WORK}/no-programs)
expect_failed_report(no_engine "FAIL  Tesseract OCR engine: RuntimeError: tesseract not found next to korvane (tesseract/) or on the search path. Install Tesseract: sudo apt install tesseract-ocr tesseract-ocr-eng")
set(ENV{PATH} ${path})

set(ENV{TESSDATA_PREFIX} ${WORK}/no-language-data)
expect_failed_report(no_language_data "FAIL  Tesseract OCR engine: RuntimeError: eng.traineddata missing in ${WORK}/no-language-data - TESSDATA_PREFIX names that folder")
unset(ENV{TESSDATA_PREFIX})

# Root may write anywhere, so the unwritable place is a path below a file.
file(TOUCH ${WORK}/a-file)
execute_process(COMMAND ${KORVANE} --selftest ${WORK}/a-file/selftest.txt RESULT_VARIABLE status ERROR_VARIABLE errors)
message("${errors}")
string(FIND "${errors}" "give a writable report path: korvane --selftest " at)
if(NOT status EQUAL 1 OR at EQUAL -1)
  message(FATAL_ERROR "an unwritable report path: exit ${status} without the hint")
endif()
