# add_shell_library(<target> SOURCES <files...> [DEPS <targets...>])
#   A static library whose headers are included from the top of the tree ("platform/core/RunLoop.h").
function(add_shell_library target)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_library(${target} STATIC ${ARG_SOURCES})
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${target} PUBLIC ${ARG_DEPS})
endfunction()

# add_shell_test(<target> SOURCES <files...> [DEPS <targets...>] [TIMEOUT <seconds>] [LABELS <labels...>]
#                [SUITE_STATE])
#   One GoogleTest program, registered with CTest as one test. Its main function (test_main, in
#   tests/support) resets the process state before and after each test, so fixtures need not;
#   SUITE_STATE keeps GoogleTest's plain main instead, for suites that set process state up once.
function(add_shell_test target)
  cmake_parse_arguments(ARG "SUITE_STATE" "TIMEOUT" "SOURCES;DEPS;LABELS" ${ARGN})
  add_executable(${target} ${ARG_SOURCES})
  if(ARG_SUITE_STATE)
    set(main GTest::gtest_main)
  else()
    set(main test_main)
  endif()
  target_link_libraries(${target} PRIVATE ${ARG_DEPS} test_platform_support ${main} GTest::gmock GTest::gtest)
  target_compile_options(${target} PRIVATE ${BRS_TEST_COMPILE_OPTIONS})
  # GCC 12 at -O2/-O3 warns, wrongly, that the copy inside an inlined std::string concatenation of a
  # literal and a temporary ("k" + std::to_string(i)) may overlap (GCC bug 105651, fixed in 13).
  # Tests build such keys everywhere; the project's libraries and programs avoid the pattern instead.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_GREATER_EQUAL 12
     AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
    target_compile_options(${target} PRIVATE -Wno-restrict)
  endif()
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 120)
  endif()
  add_test(NAME ${target} COMMAND ${target})
  set_tests_properties(${target} PROPERTIES TIMEOUT ${ARG_TIMEOUT})
  if(ARG_LABELS)
    set_tests_properties(${target} PROPERTIES LABELS "${ARG_LABELS}")
  endif()
endfunction()

# add_shell_benchmark(<target> SOURCES <files...> [DEPS <targets...>])
#   A Google Benchmark program; not part of the test run.
function(add_shell_benchmark target)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  if(NOT benchmark_FOUND)
    return()
  endif()
  add_executable(${target} ${ARG_SOURCES})
  target_link_libraries(${target} PRIVATE ${ARG_DEPS} benchmark::benchmark)
  add_dependencies(benchmarks ${target})
endfunction()

# add_shell_tests_in_folder(DEPS <targets...> [TIMEOUT <seconds>] [SUITE_STATE])
#   One test program per *Test.cpp file of the calling folder, named test_<folder>_<file>.
function(add_shell_tests_in_folder)
  cmake_parse_arguments(ARG "SUITE_STATE" "TIMEOUT" "DEPS" ${ARGN})
  file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*Test.cpp)
  file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR}/tests ${CMAKE_CURRENT_SOURCE_DIR})
  string(REGEX REPLACE "[/-]" "_" folder "${folder}")
  foreach(test IN LISTS tests)
    get_filename_component(name ${test} NAME_WE)
    set(timeout_arg)
    if(ARG_TIMEOUT)
      set(timeout_arg TIMEOUT ${ARG_TIMEOUT})
    endif()
    set(suite_arg)
    if(ARG_SUITE_STATE)
      set(suite_arg SUITE_STATE)
    endif()
    add_shell_test(test_${folder}_${name} SOURCES ${test} DEPS ${ARG_DEPS} ${timeout_arg} ${suite_arg})
  endforeach()
endfunction()

# add_shell_fuzzer(<name> SOURCES <files...> [DEPS <targets...>] [MAX_LEN <bytes>] [TIMEOUT <seconds>])
#   A libFuzzer program fuzz_<name>, built only when BRS_FUZZ is on (clang), with its seed corpus in
#   corpus/<name>/ beside the calling CMakeLists.txt. Registered with CTest (label "fuzz") as a run
#   of BRS_FUZZ_SECONDS that fails on a crash, a leak, a sanitizer report, a broken property
#   (abort), an input slower than TIMEOUT seconds (default 2) or more than 2 GiB of memory.
#   New inputs go to <build>/fuzz/corpus/<name>/, failing ones to <build>/fuzz/artifacts/.
function(add_shell_fuzzer name)
  if(NOT BRS_FUZZ)
    return()
  endif()
  cmake_parse_arguments(ARG "" "MAX_LEN;TIMEOUT" "SOURCES;DEPS" ${ARGN})
  if(NOT ARG_MAX_LEN)
    set(ARG_MAX_LEN 4096)
  endif()
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 2)
  endif()
  set(target fuzz_${name})
  add_executable(${target} ${ARG_SOURCES})
  target_link_libraries(${target} PRIVATE ${ARG_DEPS})
  target_link_options(${target} PRIVATE -fsanitize=fuzzer)
  add_dependencies(fuzz ${target})

  set(seeds ${CMAKE_CURRENT_SOURCE_DIR}/corpus/${name})
  set(work ${PROJECT_BINARY_DIR}/fuzz/corpus/${name})
  set(artifacts ${PROJECT_BINARY_DIR}/fuzz/artifacts)
  file(MAKE_DIRECTORY ${work} ${artifacts})
  add_test(NAME ${target}
    COMMAND ${target} -max_total_time=${BRS_FUZZ_SECONDS} -timeout=${ARG_TIMEOUT} -max_len=${ARG_MAX_LEN}
            -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix=${artifacts}/${name}- ${work} ${seeds})
  math(EXPR ctest_timeout "${BRS_FUZZ_SECONDS} + 120")
  set_tests_properties(${target} PROPERTIES TIMEOUT ${ctest_timeout} LABELS fuzz
    ENVIRONMENT "ASAN_OPTIONS=detect_leaks=1:abort_on_error=1;UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1")
endfunction()

# brs_check_folder_list(<folders var> <folders to come var>)
#   Fails the configure when a named folder has no CMakeLists.txt (unless it is one to come) or when
#   a folder with a CMakeLists.txt at the top, in platform/, Plugins/ or tests/ is not named: a
#   misspelt or forgotten folder never drops out of the build unnoticed.
function(brs_check_folder_list folders_var to_come_var)
  set(folders ${${folders_var}})
  set(to_come ${${to_come_var}})
  foreach(folder IN LISTS folders)
    if(NOT EXISTS ${PROJECT_SOURCE_DIR}/${folder}/CMakeLists.txt AND NOT folder IN_LIST to_come)
      message(FATAL_ERROR "The folder list names '${folder}', which has no CMakeLists.txt")
    endif()
  endforeach()
  file(GLOB found LIST_DIRECTORIES false RELATIVE ${PROJECT_SOURCE_DIR}
    ${PROJECT_SOURCE_DIR}/*/CMakeLists.txt ${PROJECT_SOURCE_DIR}/platform/*/CMakeLists.txt
    ${PROJECT_SOURCE_DIR}/Plugins/*/CMakeLists.txt ${PROJECT_SOURCE_DIR}/tests/*/CMakeLists.txt)
  foreach(file IN LISTS found)
    get_filename_component(folder ${file} DIRECTORY)
    if(folder MATCHES "^(build|\\.)" OR folder STREQUAL "tests")
      continue()  # build trees
    endif()
    if(NOT folder IN_LIST folders)
      message(FATAL_ERROR "The folder '${folder}' has a CMakeLists.txt but is not in the folder list (BRS_FOLDERS)")
    endif()
  endforeach()
endfunction()

# brs_without_vptr_check()
#   Turns the sanitizer's vptr check off for the targets the calling folder makes after the call:
#   for code that handles objects the web engine's own, uninstrumented libraries create and destroy.
function(brs_without_vptr_check)
  if(BRS_SANITIZE)
    add_compile_options(-fno-sanitize=vptr)
  endif()
endfunction()
