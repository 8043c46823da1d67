# Run by CTest after the discovered GoogleTest cases have been added: gives
# each case the path of its source file's folder below tests/ as a label
# (tests/device/link -> "device/link", tests/app -> "app"), so that one area
# can be run on its own with "ctest -L '^device/link$'", and content/library
# apart from ui/library. Reads the sources at test time, so a case added to
# an existing file is labelled without re-running CMake.
# A case whose source starts the built app (it includes the running app's
# fixture, LUMO2_WALK_INCLUDE_REGEX) is a walk and carries the label "walk"
# too, so that a run can leave the walks out ("ctest -LE walk"); those of
# LUMO2_APP_START_SOURCES, which start the app without walking through it,
# carry "appstart" instead.
#
# Run with LUMO2_SANITIZER_REPORTS in the environment (scripts/
# sanitizer-options.sh), each case and every app it starts write their
# sanitizer reports to <that folder>/report.<case>.<process id>.
#
# Expects LUMO2_LABEL_ROOT (the tests/ folder), LUMO2_LABEL_SOURCES (the
# test sources), LUMO2_LABEL_TEST_LIST (the name of the variable the
# discovery filled with the test names), LUMO2_LABEL_OTHER_TESTS (the cases
# added by name) and LUMO2_APP_START_SOURCES.

set(_suite_labels "")
foreach(_source IN LISTS LUMO2_LABEL_SOURCES)
  if(NOT _source MATCHES "\\.cpp$" OR NOT EXISTS "${_source}")
    continue()
  endif()
  get_filename_component(_folder "${_source}" DIRECTORY)
  file(RELATIVE_PATH _label "${LUMO2_LABEL_ROOT}" "${_folder}")
  if(_label STREQUAL "")
    continue()
  endif()
  file(STRINGS "${_source}" _walk REGEX "${LUMO2_WALK_INCLUDE_REGEX}")
  # CTest reads this without the project's policies: list(FIND), not IN_LIST.
  list(FIND LUMO2_APP_START_SOURCES "${_source}" _app_start)
  if(_walk AND _app_start GREATER -1)
    set(_label "${_label};appstart")
  elseif(_walk)
    set(_label "${_label};walk")
  endif()
  file(STRINGS "${_source}" _lines REGEX "^[ \t]*(TEST|TEST_F|TEST_P|TYPED_TEST|TYPED_TEST_P)[ \t]*\\(")
  foreach(_line IN LISTS _lines)
    if(_line MATCHES "\\([ \t]*([A-Za-z0-9_]+)")
      set("_label_of_${CMAKE_MATCH_1}" "${_label}")
    endif()
  endforeach()
endforeach()

foreach(_test IN LISTS ${LUMO2_LABEL_TEST_LIST})
  # "Suite.Case", "Prefix/Suite.Case/0" or "Suite/0.Case".
  string(REGEX REPLACE "\\..*$" "" _suite "${_test}")
  string(REGEX REPLACE "^.*/" "" _suite_last "${_suite}")
  string(REGEX REPLACE "/.*$" "" _suite_first "${_suite}")
  foreach(_candidate IN ITEMS "${_suite_last}" "${_suite_first}")
    if(DEFINED "_label_of_${_candidate}")
      set_tests_properties("${_test}" PROPERTIES LABELS "${_label_of_${_candidate}}")
      break()
    endif()
  endforeach()
endforeach()

if(DEFINED ENV{LUMO2_SANITIZER_REPORTS})
  foreach(_test IN LISTS ${LUMO2_LABEL_TEST_LIST} LUMO2_LABEL_OTHER_TESTS)
    string(REGEX REPLACE "[^A-Za-z0-9_.-]" "_" _name "${_test}")
    set(_path "$ENV{LUMO2_SANITIZER_REPORTS}/report.${_name}")
    set_tests_properties("${_test}" PROPERTIES ENVIRONMENT_MODIFICATION
      "ASAN_OPTIONS=string_append: log_path=${_path};UBSAN_OPTIONS=string_append: log_path=${_path}")
  endforeach()
endif()
