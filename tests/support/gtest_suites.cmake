# Run by CTest before the tests, for a test executable whose cases are quick:
# one test per gtest test suite (all its cases in one process) instead of one
# per case, so that starting a process does not cost more than the cases do.
# A failure still names its case: gtest prints "[  FAILED  ] Suite.Case" in
# the test's output, and the test's name is the filter that runs it again.
#
# Expects EXECUTABLE, TARGET, WORKING_DIRECTORY; sets <TARGET>_TESTS to the
# tests it adds, as gtest_discover_tests does.
if(NOT EXISTS "${EXECUTABLE}")
  add_test("${TARGET}_NOT_BUILT" "${TARGET}_NOT_BUILT")
  set(${TARGET}_TESTS "${TARGET}_NOT_BUILT")
  return()
endif()
execute_process(COMMAND "${EXECUTABLE}" --gtest_list_tests
  OUTPUT_VARIABLE listing RESULT_VARIABLE result TIMEOUT 60)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${EXECUTABLE} --gtest_list_tests failed (${result}):\n${listing}")
endif()
# A suite is a line that starts in the first column: "Suite." or
# "Instance/Suite.  # TypeParam = ...".
string(REPLACE ";" "," listing "${listing}")
string(REPLACE "\n" ";" lines "${listing}")
set(tests)
foreach(line IN LISTS lines)
  if(line MATCHES "^([^ #]+)\\.")
    set(name "${CMAKE_MATCH_1}.*")
    add_test("${name}" "${EXECUTABLE}" "--gtest_filter=${name}")
    set_tests_properties("${name}" PROPERTIES
      WORKING_DIRECTORY "${WORKING_DIRECTORY}" SKIP_REGULAR_EXPRESSION "\\[  SKIPPED \\]")
    list(APPEND tests "${name}")
  endif()
endforeach()
set(${TARGET}_TESTS ${tests})
