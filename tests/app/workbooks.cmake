# Workbooks saved by LibreOffice and Gnumeric in the test, one case a row, converted with the built tool;
# each kept file is compared byte for byte. Skipped where soffice or ssconvert is missing, but never under
# CI=true.
if(TARGET zelvora AND NOT WIN32 AND ZELVORA_WORKBOOKS)
  find_package(Python3 COMPONENTS Interpreter)
  if(Python3_Interpreter_FOUND)
    add_test(NAME app.workbooks_saved_by_spreadsheet_programs_convert_as_their_sheets_show
      COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_LIST_DIR}/workbooks/workbooks.py $<TARGET_FILE:zelvora>)
    set_tests_properties(app.workbooks_saved_by_spreadsheet_programs_convert_as_their_sheets_show PROPERTIES
      SKIP_RETURN_CODE 77 TIMEOUT 900)
  endif()
endif()
