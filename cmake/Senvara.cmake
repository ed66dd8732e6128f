# Helpers shared by every folder: one static library per source folder, one test program per library.

set(SENVARA_WARNINGS -Wall -Wextra -Wno-unused-parameter -Wno-missing-field-initializers)
if(SENVARA_WERROR)
  list(APPEND SENVARA_WARNINGS -Werror)
endif()

# The test programs and their fixtures are compiled without optimisation (the libraries they test are optimised as
# the program is): their code only drives the libraries, and optimising its large test functions took most of the
# time of a build. A developer who wants them optimised configures with -DSENVARA_TEST_COMPILE_OPTIONS=-O2.
set(SENVARA_TEST_COMPILE_OPTIONS -O0 CACHE STRING "Compile options of the test programs and their fixtures")

# Every target includes from source/ ("platform/core/MessageBoxes.h"); tests also from tests/ ("support/TestEnv.h").
set(SENVARA_INCLUDE_ROOT ${CMAKE_SOURCE_DIR}/source)

# Runs moc again when a file is added to a globbed folder (CMake's moc step otherwise notices only edits and
# removals): the list of the target's files is written, only when it changes, into a header that belongs to the
# target, so the moc step depends on it.
function(senvara_autogen_on_new_files target srcs)
  set(list_file ${CMAKE_CURRENT_BINARY_DIR}/${target}_files.h)
  list(TRANSFORM srcs PREPEND "// ")
  string(REPLACE ";" "\n" content "${srcs}")
  file(CONFIGURE OUTPUT ${list_file} CONTENT "// The files of ${target} (generated)\n${content}\n")
  target_sources(${target} PRIVATE ${list_file})
endfunction()

# Unity batches: a target's .cpp files compile a batch at a time (each batch one compiler call that parses the
# shared headers - Qt, Google Test, the fixtures - once for all its files). A file's batch follows from a hash of
# its name, so adding a file changes one batch only (its neighbours, and the cached objects of every other batch,
# stay as they were); editing a file recompiles its batch. A batch holds SENVARA_UNITY_BATCH files or fewer on
# average. The files of one batch share one translation unit: names
# at file scope (anonymous namespaces and static functions included) must differ between them. A file that
# cannot join sets SKIP_UNITY_BUILD_INCLUSION. SENVARA_UNITY_BATCH=0 compiles every file on its own.
set(SENVARA_UNITY_BATCH 8 CACHE STRING "Files per unity batch of the test programs and fixtures (0: none)")
# Tests run by CTest share a process this many at a time (one suite's; 1: each test a process of its own). CTest's
# environment can set it for one run: SENVARA_TESTS_PER_PROCESS=1 ctest -R ...
set(SENVARA_TESTS_PER_PROCESS 8 CACHE STRING "Tests of one suite run in one process by CTest (1: each alone)")
set(SENVARA_CMAKE_DIR ${CMAKE_CURRENT_LIST_DIR})
# The libraries compile in batches too. What a batch changes, and what it does not: a debugger and a profiler still
# see every function under its own file and line (the batch includes the file, whose line markers stay), and the
# names are those of a file compiled alone; the optimiser may inline a helper of one file into a neighbour, so a
# stack can show fewer frames. The file-scope objects of one batch are made in the order of its include lines
# (files compiled alone: in an order the linker picks), and no library relies on an order between files or on an
# object that registers itself. A linked program takes a batch's object whole, so a file nothing calls is linked in
# beside a neighbour that is called; none of them does work when it is merely linked. A `using namespace` or a
# macro of one file reaches the files after it in its batch: macros are #undef'd at the end of their file, and the
# file-scope helpers of one batch have distinct names, so that no call finds another file's overload.
# -DSENVARA_LIBRARY_UNITY_BATCH=0 compiles every library file on its own (a build that edits one file at a time).
set(SENVARA_LIBRARY_UNITY_BATCH 8 CACHE STRING "Files per unity batch of the libraries (0: none)")

# senvara_unity(<target> <batch size>)
function(senvara_unity target batch)
  if(NOT batch OR batch LESS 2)
    return()
  endif()
  get_target_property(sources ${target} SOURCES)
  set(joining "")
  foreach(src IN LISTS sources)
    if(NOT src MATCHES "\\.(cpp|cc|cxx)$")
      continue()
    endif()
    get_source_file_property(skip ${src} SKIP_UNITY_BUILD_INCLUSION)
    get_source_file_property(defs ${src} COMPILE_DEFINITIONS)
    get_source_file_property(opts ${src} COMPILE_OPTIONS)
    if(skip OR defs OR opts)
      continue()
    endif()
    # a file with a class of its own for moc (it includes its .moc) compiles on its own
    file(STRINGS ${src} moc_class REGEX "Q_OBJECT|\\.moc\"" LIMIT_COUNT 1)
    if(moc_class)
      continue()
    endif()
    list(APPEND joining ${src})
  endforeach()
  list(LENGTH joining count)
  if(count LESS 2)
    return()
  endif()
  # The number of batches is a power of two: when files are added and it doubles, each batch splits in two, so files
  # that were in different batches never meet in one.
  set(groups 1)
  while(groups LESS_EQUAL 4096)
    math(EXPR most "${groups} * ${batch}")
    if(most GREATER_EQUAL count)
      break()
    endif()
    math(EXPR groups "${groups} * 2")
  endwhile()
  # The batch files name their sources relative to the source root (found through its include directory), so
  # that ccache, which rewrites the command line's paths below CCACHE_BASEDIR but not a file's text, finds the
  # batches of one clone in another (CMake's own unity files include by absolute path).
  foreach(src IN LISTS joining)
    get_filename_component(name ${src} NAME)
    string(MD5 hash "${name}")
    string(SUBSTRING "${hash}" 0 7 hash)
    math(EXPR group "0x${hash} % ${groups}")
    file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR} ${src})
    list(APPEND members_${group} ${rel})
    list(APPEND sources_${group} ${src})
  endforeach()
  math(EXPR last "${groups} - 1")
  foreach(group RANGE ${last})
    list(LENGTH members_${group} n)
    if(n LESS 2)
      continue() # a file alone compiles as itself
    endif()
    list(SORT members_${group})
    set(content "// The test files of batch ${group} of ${target} (generated)\n")
    foreach(rel IN LISTS members_${group})
      string(APPEND content "#include \"${rel}\"\n")
    endforeach()
    set(batch_file ${CMAKE_CURRENT_BINARY_DIR}/${target}_batches/batch_${group}.cpp)
    file(CONFIGURE OUTPUT ${batch_file} CONTENT "${content}")
    set_source_files_properties(${sources_${group}} TARGET_DIRECTORY ${target} PROPERTIES HEADER_FILE_ONLY ON)
    target_sources(${target} PRIVATE ${batch_file})
  endforeach()
  target_include_directories(${target} PRIVATE ${CMAKE_SOURCE_DIR})
  # In a batch every file but the generated one counts as a header to GCC, which then warns of a test class whose
  # fixture sits in the file's anonymous namespace: the file is still the only one that sees both.
  target_compile_options(${target} PRIVATE $<$<CXX_COMPILER_ID:GNU>:-Wno-subobject-linkage>)
endfunction()

# senvara_library(<target> [ALONE <files...>] DEPS <targets...>)
# Compiles every .cpp/.h of the calling folder (not its subfolders) into one static library, in unity batches of
# SENVARA_LIBRARY_UNITY_BATCH files. The files named after ALONE compile on their own: each has a name at file scope
# that another file of the folder has too.
function(senvara_library target)
  cmake_parse_arguments(ARG "" "" "DEPS;ALONE" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h
       ${CMAKE_CURRENT_SOURCE_DIR}/*.c ${CMAKE_CURRENT_SOURCE_DIR}/*.qrc)
  add_library(${target} STATIC ${srcs})
  foreach(alone IN LISTS ARG_ALONE)
    set_source_files_properties(${CMAKE_CURRENT_SOURCE_DIR}/${alone} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
  endforeach()
  senvara_unity(${target} ${SENVARA_LIBRARY_UNITY_BATCH})
  senvara_autogen_on_new_files(${target} "${srcs}")
  target_include_directories(${target} PUBLIC ${SENVARA_INCLUDE_ROOT})
  target_compile_options(${target} PRIVATE $<$<COMPILE_LANGUAGE:CXX>:${SENVARA_WARNINGS}>)
  target_compile_definitions(${target} PUBLIC QT_NO_KEYWORDS_FOR_EMIT QT_USE_QSTRINGBUILDER)
  target_link_libraries(${target} PUBLIC ${ARG_DEPS})
endfunction()

# Every test process's heap in huge pages where the kernel gives them (glibc's malloc tunable): a test of the program
# takes several thousand page faults fewer. Added to the tunables the environment already sets, which stay.
set(SENVARA_TEST_ENVIRONMENT_MODIFICATION "GLIBC_TUNABLES=path_list_append:glibc.malloc.hugetlb=1")

# senvara_test(<target> [TIMEOUT <seconds>] [COST <n>] [LONGEST <regex>] DEPS <targets...>)
# Every .cpp of the calling folder becomes one GoogleTest program run by CTest in groups of at most
# SENVARA_TESTS_PER_PROCESS tests of one suite, a process each (cmake/SenvaraTestGroups.cmake), each test allowed
# TIMEOUT seconds (600 unless given), labelled with the program's name (ctest -L <target>). CTest starts the
# groups of higher cost first when it has no timings of an earlier run (later runs go by the timings): COST is that
# of every test of the program (default 1), and a group holding a test whose name matches LONGEST gets ten times
# as much.
function(senvara_test target)
  cmake_parse_arguments(ARG "" "TIMEOUT;COST;LONGEST" "DEPS" ${ARGN})
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 600)
  endif()
  if(NOT ARG_COST)
    set(ARG_COST 1)
  endif()
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  add_executable(${target} ${srcs})
  senvara_autogen_on_new_files(${target} "${srcs}")
  target_compile_options(${target} PRIVATE ${SENVARA_WARNINGS} ${SENVARA_TEST_COMPILE_OPTIONS})
  target_link_libraries(${target} PRIVATE senvara_testsupport ${ARG_DEPS})
  senvara_unity(${target} ${SENVARA_UNITY_BATCH})
  set(include_file ${CMAKE_CURRENT_BINARY_DIR}/${target}_groups.cmake)
  file(GENERATE OUTPUT ${include_file} CONTENT "set(GROUP_TARGET [==[${target}]==])
set(GROUP_PROGRAM [==[$<TARGET_FILE:${target}>]==])
set(GROUP_LIST_FILE [==[${CMAKE_CURRENT_BINARY_DIR}/${target}_tests.txt]==])
set(GROUP_SIZE ${SENVARA_TESTS_PER_PROCESS})
set(GROUP_TIMEOUT ${ARG_TIMEOUT})
set(GROUP_COST ${ARG_COST})
set(GROUP_LONGEST [==[${ARG_LONGEST}]==])
set(GROUP_WORKING_DIRECTORY [==[${CMAKE_CURRENT_BINARY_DIR}]==])
set(GROUP_ENVIRONMENT [==[QT_QPA_PLATFORM=offscreen]==])
set(GROUP_ENVIRONMENT_MODIFICATION [==[${SENVARA_TEST_ENVIRONMENT_MODIFICATION}]==])
include([==[${SENVARA_CMAKE_DIR}/SenvaraTestGroups.cmake]==])
")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${include_file})
endfunction()

# senvara_bench(<target> <source> DEPS <targets...>)
# Benchmarks also include from bench/ ("support/SideBySide.h"). Each runs once in its short mode as a test
# (bench/support/BenchRun.h): a benchmark that cannot start or whose yardstick disagrees fails the suite.
function(senvara_bench target source)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  add_executable(${target} ${source})
  target_compile_options(${target} PRIVATE ${SENVARA_WARNINGS})
  target_link_libraries(${target} PRIVATE senvara_bench_support ${ARG_DEPS})
  if(SENVARA_BUILD_TESTS)
    add_test(NAME ${target}.short COMMAND ${target})
    set_tests_properties(${target}.short PROPERTIES ENVIRONMENT "SENVARA_BENCH_SHORT=1;QT_QPA_PLATFORM=offscreen"
                         ENVIRONMENT_MODIFICATION "${SENVARA_TEST_ENVIRONMENT_MODIFICATION}"
                         TIMEOUT 180 LABELS bench)
  endif()
endfunction()
