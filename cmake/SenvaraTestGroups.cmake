# Read by CTest (the test folder's TEST_INCLUDE_FILES) for one GoogleTest program, each time CTest starts: lists the
# program's tests (once per build of the program; the list is kept beside it) and registers them in groups, each
# group one process that runs its tests one after the other with the fixtures they have (set-up, test, tear-down).
# Starting a test process costs more than most tests here (the program's libraries mapped and relocated, the
# application object made), so a group of tests shares that cost.
#
# The tests of a test suite (the part of the name before the last dot) go together, at most GROUP_SIZE to a group:
# a group of a whole suite is named "<suite>.*", one of a suite split in parts "<suite>.*[k/n]", and each runs
# --gtest_filter with the full names of its tests. SENVARA_TESTS_PER_PROCESS in CTest's environment sets the size
# for a run (1: every test a process of its own, named as the test, as when a test is looked into alone).
#
# Set by the including file: GROUP_TARGET, GROUP_PROGRAM, GROUP_LIST_FILE, GROUP_SIZE, GROUP_TIMEOUT, GROUP_COST,
# GROUP_LONGEST (a regular expression; empty: none), GROUP_WORKING_DIRECTORY, GROUP_ENVIRONMENT (a ;-list),
# GROUP_ENVIRONMENT_MODIFICATION (CTest's ENVIRONMENT_MODIFICATION).

if(NOT EXISTS "${GROUP_PROGRAM}")
  add_test("${GROUP_TARGET}_NOT_BUILT" "${GROUP_TARGET}_NOT_BUILT")
  return()
endif()

if(DEFINED ENV{SENVARA_TESTS_PER_PROCESS} AND "$ENV{SENVARA_TESTS_PER_PROCESS}" MATCHES "^[1-9][0-9]*$")
  set(GROUP_SIZE "$ENV{SENVARA_TESTS_PER_PROCESS}")
endif()

# the list of the program's tests, made again when the program is newer than the list
if(NOT EXISTS "${GROUP_LIST_FILE}" OR "${GROUP_PROGRAM}" IS_NEWER_THAN "${GROUP_LIST_FILE}")
  set(ENV{QT_QPA_PLATFORM} offscreen)
  execute_process(COMMAND "${GROUP_PROGRAM}" --gtest_list_tests
                  WORKING_DIRECTORY "${GROUP_WORKING_DIRECTORY}"
                  TIMEOUT 60
                  OUTPUT_VARIABLE listed
                  RESULT_VARIABLE listedResult)
  if(NOT listedResult EQUAL 0)
    add_test("${GROUP_TARGET}_NOT_LISTED" "${GROUP_PROGRAM}" --gtest_list_tests)
    return()
  endif()
  file(WRITE "${GROUP_LIST_FILE}" "${listed}")
else()
  file(READ "${GROUP_LIST_FILE}" listed)
endif()

# "Suite.\n  Test\n  Test  # GetParam() = ...\n": the comments go, disabled tests are not run
string(REPLACE ";" "\\;" listed "${listed}")
string(REPLACE "\n" ";" lines "${listed}")
set(suites "")
set(suite "")
foreach(line IN LISTS lines)
  string(REGEX REPLACE " *#.*$" "" line "${line}")
  if(line STREQUAL "")
    continue()
  endif()
  if(line MATCHES "^  (.+)$")
    set(name "${CMAKE_MATCH_1}")
    if(suite STREQUAL "" OR name MATCHES "^DISABLED_" OR suite MATCHES "^DISABLED_|/DISABLED_")
      continue()
    endif()
    list(APPEND "tests_of_${suiteKey}" "${suite}${name}")
  else()
    string(STRIP "${line}" suite)
    string(MAKE_C_IDENTIFIER "${suite}" suiteKey)
    list(APPEND suites "${suite}")
  endif()
endforeach()

foreach(suite IN LISTS suites)
  string(MAKE_C_IDENTIFIER "${suite}" suiteKey)
  set(tests ${tests_of_${suiteKey}})
  list(LENGTH tests count)
  if(count EQUAL 0)
    continue()
  endif()
  math(EXPR parts "(${count} + ${GROUP_SIZE} - 1) / ${GROUP_SIZE}")
  set(part 0)
  set(first 0)
  while(first LESS count)
    math(EXPR part "${part} + 1")
    math(EXPR last "${first} + ${GROUP_SIZE} - 1")
    if(last GREATER_EQUAL count)
      math(EXPR last "${count} - 1")
    endif()
    set(members "")
    foreach(i RANGE ${first} ${last})
      list(GET tests ${i} t)
      list(APPEND members "${t}")
    endforeach()
    list(LENGTH members size)
    if(GROUP_SIZE EQUAL 1)
      set(name "${members}")
    elseif(parts EQUAL 1)
      set(name "${suite}*")
    else()
      set(name "${suite}*[${part}/${parts}]")
    endif()
    string(REPLACE ";" ":" filter "${members}")
    add_test("${name}" "${GROUP_PROGRAM}" "--gtest_filter=${filter}")
    math(EXPR timeout "${GROUP_TIMEOUT} * ${size}")
    math(EXPR cost "${GROUP_COST} * ${size}")
    if(NOT GROUP_LONGEST STREQUAL "")
      foreach(t IN LISTS members)
        if(t MATCHES "${GROUP_LONGEST}")
          math(EXPR cost "${cost} * 10")
          break()
        endif()
      endforeach()
    endif()
    set_tests_properties("${name}" PROPERTIES
                         ENVIRONMENT "${GROUP_ENVIRONMENT}"
                         ENVIRONMENT_MODIFICATION "${GROUP_ENVIRONMENT_MODIFICATION}"
                         TIMEOUT ${timeout}
                         COST ${cost}
                         LABELS "${GROUP_TARGET}"
                         WORKING_DIRECTORY "${GROUP_WORKING_DIRECTORY}")
    if(GROUP_SIZE EQUAL 1)
      # a test that skips itself is reported so; in a group the others' results stand
      set_tests_properties("${name}" PROPERTIES SKIP_REGULAR_EXPRESSION "\\[  SKIPPED \\]")
    endif()
    math(EXPR first "${last} + 1")
  endwhile()
endforeach()
