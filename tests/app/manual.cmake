# Ties the manual page to the program: every option that `zelvora --help` lists must be in the page's
# OPTIONS section as `man -l` shows it, and man must have no warning about the page. Skipped where man is
# missing, but never under CI=true.
if(TARGET zelvora AND NOT WIN32)
  find_package(Python3 COMPONENTS Interpreter)
  if(Python3_Interpreter_FOUND)
    add_test(NAME app.man_page_documents_every_option_of_help
      COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_LIST_DIR}/manual/man_page.py $<TARGET_FILE:zelvora>
              ${PROJECT_BINARY_DIR}/zelvora.1)
    set_tests_properties(app.man_page_documents_every_option_of_help PROPERTIES SKIP_RETURN_CODE 77)
  endif()
endif()
