# Helpers that keep each module folder's CMakeLists.txt to one or two lines.
# Every folder's sources are globbed, so adding a file needs no CMake change.

# orchard_library(NAME [DEPS target...] [EXCLUDE file...]): a static library of the
# folder's *.cpp files, but those excluded.
function(orchard_library name)
  cmake_parse_arguments(ARG "" "" "DEPS;EXCLUDE" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp")
  foreach(excluded IN LISTS ARG_EXCLUDE)
    list(REMOVE_ITEM sources "${CMAKE_CURRENT_SOURCE_DIR}/${excluded}")
  endforeach()
  if(NOT sources)
    message(STATUS "${name}: no sources yet, skipped")
    return()
  endif()
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC "${CMAKE_SOURCE_DIR}")
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
endfunction()

# orchard_test(NAME [DEPS target...]): one GoogleTest binary of the folder's *.cpp files,
# registered with CTest. Tests run headless, against the shipped assets.
function(orchard_test name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp")
  if(NOT sources)
    message(STATUS "${name}: no sources yet, skipped")
    return()
  endif()
  add_executable(${name} ${sources})
  # A test file's time goes on the headers it shares with its neighbours (GoogleTest, the
  # engine, the fixtures), so the files of one binary are compiled together.
  set_target_properties(${name} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 0)
  if(ORCHARD_SANITIZE)
    # The sanitizer build optimises at -O1 for what the tests drive; the tests' own code
    # takes little of the run and twice the compile time optimised, so it is left at -O0.
    target_compile_options(${name} PRIVATE $<$<CONFIG:Debug>:-O0>)
  endif()
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gmock GTest::gtest_main)
  target_compile_definitions(${name} PRIVATE ORCHARD_ASSET_DIR="${ORCHARD_ASSET_DIR}"
                                             ORCHARD_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
  set(environment "SDL_VIDEODRIVER=offscreen;SDL_AUDIODRIVER=dummy;ORCHARD_ASSET_DIR=${ORCHARD_ASSET_DIR}")
  if(ORCHARD_TEST_SHARDS GREATER 0)
    # Most tests take less time than a process takes to start, load the content and tear
    # down (under the sanitizers more so), so each binary runs as a few CTest entries,
    # each a share of its tests in one process. Each share writes GoogleTest's results
    # file, from which test.sh counts and names its tests one by one.
    math(EXPR last "${ORCHARD_TEST_SHARDS} - 1")
    foreach(index RANGE ${last})
      math(EXPR number "${index} + 1")
      set(share "${name}.shard-${number}-of-${ORCHARD_TEST_SHARDS}")
      add_test(NAME ${share} COMMAND ${name} --gtest_output=xml:${ORCHARD_TEST_RESULTS}/${share}.xml)
      set_tests_properties(${share} PROPERTIES
        WORKING_DIRECTORY "${CMAKE_CURRENT_BINARY_DIR}"
        ENVIRONMENT "${environment};GTEST_TOTAL_SHARDS=${ORCHARD_TEST_SHARDS};GTEST_SHARD_INDEX=${index}")
    endforeach()
  else()
    # One CTest entry a test, for `ctest -R NAME`.
    include(GoogleTest)
    gtest_discover_tests(${name}
      WORKING_DIRECTORY "${CMAKE_CURRENT_BINARY_DIR}"
      PROPERTIES ENVIRONMENT "${environment}"
      DISCOVERY_TIMEOUT 60)
  endif()
endfunction()

# orchard_benchmark(NAME [DEPS target...]): a Google Benchmark binary; built, not run by CTest.
function(orchard_benchmark name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp")
  add_executable(${name} ${sources})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} benchmark::benchmark benchmark::benchmark_main)
  target_compile_definitions(${name} PRIVATE ORCHARD_ASSET_DIR="${ORCHARD_ASSET_DIR}")
endfunction()

# orchard_fuzzer(NAME SOURCE file CORPUS dir [SECONDS n] [DEPS target...]):
# a libFuzzer target, built only by clang in the sanitizer build. CTest replays its seed
# corpus, and, when SECONDS is given, fuzzes a scratch copy of the corpus for that long.
function(orchard_fuzzer name)
  cmake_parse_arguments(ARG "" "SOURCE;CORPUS;SECONDS" "DEPS" ${ARGN})
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang" OR NOT ORCHARD_SANITIZE)
    return()
  endif()
  add_executable(${name} ${ARG_SOURCE})
  target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_libraries(${name} PRIVATE ${ARG_DEPS})
  set(environment "SDL_VIDEODRIVER=offscreen;SDL_AUDIODRIVER=dummy")
  add_test(NAME ${name}.replay COMMAND ${CMAKE_COMMAND}
    -DFUZZER=$<TARGET_FILE:${name}> -DSEEDS=${ARG_CORPUS} -DREPLAY=ON
    -DWORK=${CMAKE_CURRENT_BINARY_DIR}/${name}-replay -P "${CMAKE_SOURCE_DIR}/cmake/RunFuzzer.cmake")
  set_tests_properties(${name}.replay PROPERTIES ENVIRONMENT "${environment}")
  if(ARG_SECONDS)
    add_test(NAME ${name}.run COMMAND ${CMAKE_COMMAND}
      -DFUZZER=$<TARGET_FILE:${name}> -DSEEDS=${ARG_CORPUS} -DSECONDS=${ARG_SECONDS}
      -DWORK=${CMAKE_CURRENT_BINARY_DIR}/${name}-run -P "${CMAKE_SOURCE_DIR}/cmake/RunFuzzer.cmake")
    # Timed: started first, so that it runs beside the short tests rather than after them.
    set_tests_properties(${name}.run PROPERTIES ENVIRONMENT "${environment}" COST 1000)
  endif()
endfunction()
