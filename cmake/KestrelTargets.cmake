# One static library per folder.
#
#   kestrel_library(NAME [WHOLE] [SEPARATE] [DEPS lib...] [SOURCES_DIR dir])
#
# Sources are every .cpp of the folder and of the rooms its SubFolders.txt lists (one
# sub-folder a line, '#' starts a comment), not of other subfolders. A WHOLE library
# holds self-registering static objects: it is built as NAME_impl and wrapped by an
# INTERFACE target NAME that links it whole, so every executable keeps all of it. The
# files are compiled in batches (KESTREL_UNITY) unless the library is SEPARATE: one whose
# files each define the same file-local names by design.
function(kestrel_library name)
  cmake_parse_arguments(ARG "WHOLE;SEPARATE" "SOURCES_DIR" "DEPS" ${ARGN})
  if(NOT ARG_SOURCES_DIR)
    set(ARG_SOURCES_DIR ${CMAKE_CURRENT_SOURCE_DIR})
  endif()
  file(GLOB sources CONFIGURE_DEPENDS ${ARG_SOURCES_DIR}/*.cpp)
  if(EXISTS ${ARG_SOURCES_DIR}/SubFolders.txt)
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${ARG_SOURCES_DIR}/SubFolders.txt)
    file(STRINGS ${ARG_SOURCES_DIR}/SubFolders.txt room_lines)
    foreach(line IN LISTS room_lines)
      string(REGEX REPLACE "#.*$" "" room "${line}")
      string(STRIP "${room}" room)
      if(NOT room STREQUAL "")
        file(GLOB room_sources CONFIGURE_DEPENDS ${ARG_SOURCES_DIR}/${room}/*.cpp)
        list(APPEND sources ${room_sources})
      endif()
    endforeach()
  endif()
  if(NOT sources)
    # A folder without sources: headers and dependencies only.
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE ${ARG_DEPS})
    return()
  endif()
  if(ARG_WHOLE)
    set(impl ${name}_impl)
  else()
    set(impl ${name})
  endif()
  add_library(${impl} STATIC ${sources})
  if(NOT ARG_SEPARATE)
    set_target_properties(${impl} PROPERTIES UNITY_BUILD ${KESTREL_UNITY}
                                             UNITY_BUILD_BATCH_SIZE ${KESTREL_UNITY_BATCH})
  endif()
  target_include_directories(${impl} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${impl} PUBLIC ${ARG_DEPS})
  if(ARG_WHOLE)
    add_library(${name} INTERFACE)
    target_link_libraries(${name} INTERFACE "$<LINK_LIBRARY:WHOLE_ARCHIVE,${impl}>" ${ARG_DEPS})
  endif()
endfunction()

# A GoogleTest program for one folder's tests, registered with CTest.
#   kestrel_test(NAME [THREADED] [SHARDS n] DEPS lib...)
# THREADED marks programs whose tests run several threads; `make tsan` runs those.
# SHARDS splits a long program's tests into n CTest entries (GoogleTest's sharding),
# which CTest runs side by side, each within the time limit of one.
function(kestrel_test name)
  cmake_parse_arguments(ARG "THREADED" "SHARDS" "DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  add_executable(${name} ${sources})
  target_link_libraries(${name} PRIVATE kestrel_test_main ${ARG_DEPS})
  target_precompile_headers(${name} REUSE_FROM kestrel_test_main)
  # Test files are compiled in batches (one translation unit per batch): the test
  # framework's and the game's headers are then parsed and their inline code generated
  # once a batch instead of once a file. Names a test file keeps to itself live in its
  # own anonymous namespace, so they must not clash within its program.
  set_target_properties(${name} PROPERTIES UNITY_BUILD ${KESTREL_UNITY}
                                           UNITY_BUILD_BATCH_SIZE ${KESTREL_UNITY_BATCH})
  set(labels unit)
  if(ARG_THREADED)
    list(APPEND labels threaded)
  endif()
  if(ARG_SHARDS)
    math(EXPR last "${ARG_SHARDS} - 1")
    foreach(shard RANGE ${last})
      add_test(NAME ${name}_${shard} COMMAND ${name})
      set_tests_properties(${name}_${shard} PROPERTIES LABELS "${labels}" TIMEOUT 600
                           ENVIRONMENT "GTEST_TOTAL_SHARDS=${ARG_SHARDS};GTEST_SHARD_INDEX=${shard}")
    endforeach()
  else()
    add_test(NAME ${name} COMMAND ${name})
    set_tests_properties(${name} PROPERTIES LABELS "${labels}" TIMEOUT 600)
  endif()
endfunction()

# A Google Benchmark program; `make bench` runs every one of them.
function(kestrel_benchmark name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  add_executable(${name} ${ARG_UNPARSED_ARGUMENTS})
  target_link_libraries(${name} PRIVATE kestrel_bench_main ${ARG_DEPS})
  set_property(GLOBAL APPEND PROPERTY KESTREL_BENCHMARKS ${name})
endfunction()
