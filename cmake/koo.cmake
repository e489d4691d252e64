# Shared compile settings and the helpers that declare libraries and tests.

add_library(koo_options INTERFACE)
target_compile_options(koo_options INTERFACE
  -Wall -Wextra -ffp-contract=off -fwrapv -fno-strict-aliasing
  $<$<BOOL:${KOO_WERROR}>:-Werror>)
target_include_directories(koo_options INTERFACE ${CMAKE_SOURCE_DIR}/src ${CMAKE_SOURCE_DIR}/tools)

if(KOO_SANITIZE)
  target_compile_options(koo_options INTERFACE -fsanitize=${KOO_SANITIZE} -fno-omit-frame-pointer)
  target_link_options(koo_options INTERFACE -fsanitize=${KOO_SANITIZE})
  if(KOO_SANITIZE MATCHES "address")
    target_compile_definitions(koo_options INTERFACE KOO_ASAN=1)
  endif()
  if(KOO_SANITIZE MATCHES "undefined")
    target_compile_options(koo_options INTERFACE -fno-sanitize-recover=undefined)
  endif()
endif()

# Fuzz builds instrument every library for coverage, so the fuzzers see the
# readers' branches, not only their own entry functions.
if(KOO_FUZZ)
  target_compile_options(koo_options INTERFACE -fsanitize=fuzzer-no-link)
endif()

set(KOO_SYSTEM_LIBS "" CACHE INTERNAL "")

# Links with lld where the compiler can (scripts/install-deps installs it): it
# links the large sanitizer test programs in about half the CPU time of the
# default linker.
function(koo_use_fast_linker)
  include(CheckLinkerFlag)
  check_linker_flag(CXX -fuse-ld=lld KOO_HAVE_LLD)
  if(KOO_HAVE_LLD)
    add_link_options(-fuse-ld=lld)
  endif()
endfunction()

# Unity builds (KOO_UNITY, on in the dev, release and tsan presets): each library
# and test executable compiles its files in batches, one compiler run per
# batch, so the headers they share are parsed once per batch rather than once
# per file. cmake/unity_groups.py packs the batches at configure time so that
# no file shares a batch with one whose file-local names (anonymous
# namespace, static, const, types, macros) it uses or defines too; a name it
# misses gives a redefinition error, never a silent change. A file can still
# be taken out of the batches with one line in its folder's CMakeLists.txt:
#   koo_unity_alone(MyFile.cpp)
# A plain configure (and the fuzz preset) builds file by file (KOO_UNITY
# off), which also finds a file that compiles only thanks to the includes of
# the file before it in its batch.
set(KOO_WHOLE_SHADER_CACHE "" CACHE PATH "GL shader cache the whole test runs read (empty: none)")
option(KOO_UNITY "Compile the libraries and test executables in batches of files" OFF)
# Most batches end at a file-local name clash, well short of the cap; the cap
# bounds the few large folders (scripts, ai, tools), whose batches of 32 files
# still compile in well under a minute each.
set(KOO_UNITY_BATCH_SIZE 32 CACHE STRING "Most files in one batch of a unity build")

function(koo_unity target)
  if(KOO_UNITY)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_MODE GROUP)
    # GCC warns of a type in an anonymous namespace used by a class with
    # linkage only outside the main file, and a batch includes its files.
    target_compile_options(${target} PRIVATE $<$<CXX_COMPILER_ID:GNU>:-Wno-subobject-linkage>)
    set_property(GLOBAL APPEND PROPERTY KOO_UNITY_TARGETS ${target})
  endif()
endfunction()

# koo_unity_alone(<files...>): compiles these files (relative to the current
# folder) on their own, outside the batches of a unity build.
function(koo_unity_alone)
  set(files "")
  foreach(f IN LISTS ARGN)
    get_filename_component(f ${f} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
    if(NOT EXISTS ${f})
      message(FATAL_ERROR "koo_unity_alone: no file ${f}")
    endif()
    list(APPEND files ${f})
  endforeach()
  set_source_files_properties(${files} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
endfunction()

# Runs once the whole tree is configured (every target_sources call made):
# packs the sources of every unity target into batches. The packing reads
# the sources, so an edited source configures again.
function(koo_unity_pack)
  get_property(targets GLOBAL PROPERTY KOO_UNITY_TARGETS)
  if(NOT targets)
    return()
  endif()
  find_package(Python3 REQUIRED COMPONENTS Interpreter)
  set(spec "")
  set(all "")
  foreach(target IN LISTS targets)
    get_target_property(dir ${target} SOURCE_DIR)
    get_target_property(sources ${target} SOURCES)
    foreach(src IN LISTS sources)
      if(src MATCHES "^\\$<" OR NOT src MATCHES "\\.cpp$")
        continue()
      endif()
      get_filename_component(src ${src} ABSOLUTE BASE_DIR ${dir})
      get_source_file_property(alone ${src} TARGET_DIRECTORY ${target} SKIP_UNITY_BUILD_INCLUSION)
      if(NOT alone)
        string(APPEND spec "${dir}\t${target}\t${src}\n")
        list(APPEND all ${src})
      endif()
    endforeach()
  endforeach()
  set(base ${CMAKE_BINARY_DIR}/koo_unity)
  file(WRITE ${base}.txt "${spec}")
  execute_process(COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/cmake/unity_groups.py
                          ${base}.txt ${base}.cmake ${KOO_UNITY_BATCH_SIZE}
                          ${CMAKE_SOURCE_DIR}/src ${CMAKE_SOURCE_DIR}/tests ${CMAKE_SOURCE_DIR}/tools
                  RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "cmake/unity_groups.py failed")
  endif()
  include(${base}.cmake)
  list(REMOVE_DUPLICATES all)
  set_property(DIRECTORY ${CMAKE_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
    ${all} ${CMAKE_SOURCE_DIR}/cmake/unity_groups.py)
endfunction()
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL koo_unity_pack)

# KOO_PROJECT_PCH (on in the release and tsan presets): a library whose unity
# batches are many and small (its files share file-local names) precompiles
# the project headers nearly all of its files include, which each batch
# otherwise parses again (koo_project_pch in its folder's CMakeLists.txt; the
# scripts library, whose compile time it cuts by a third). The dev build
# keeps none, so that its check of each file alone (scripts/test) still
# finds a file that misses an #include such a header would bring; a plain
# configure keeps none either.
option(KOO_PROJECT_PCH "Precompile the project headers most files of a large target include" OFF)
function(koo_project_pch target)
  if(KOO_PROJECT_PCH)
    target_precompile_headers(${target} PRIVATE ${ARGN})
  endif()
endfunction()

# koo_add_folder(<name> [LIBS libs...]): an object library from every .cpp of
# the current folder and its sub-folders.
function(koo_add_folder name)
  cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  add_library(${name} OBJECT ${sources})
  target_link_libraries(${name} PUBLIC koo_options ${ARG_LIBS})
  # Under the sanitizers (the dev preset) the game's own code compiles at -O1,
  # the usual level for such runs: at -O0 it was most of the sanitizer tests'
  # time (the app tests' game runs above all). Test code stays at -O0.
  if(KOO_SANITIZE)
    target_compile_options(${name} PRIVATE $<$<CONFIG:Debug>:-O1>)
  endif()
  koo_unity(${name})
endfunction()

# Registers the GoogleTest cases of target and gives each the labels. The
# labels are set from a file that runs after discovery, because discovery's
# own property list cannot carry a list value.
#
# cost: how long the executable's tests take beside the others' (its number
# of test files will do), so that a parallel run starts the longest runs
# first instead of ending on one of them alone.
#
# shards: how many processes share the isolated run (1: one). An executable
# whose tests start the game spends most of its time waiting on those
# children, one at a time: its shards run side by side.
#
# wholeShards: how many processes share the whole run (1: one).
function(koo_discover_tests target labels cost startsGame shards wholeShards)
  gtest_discover_tests(${target} DISCOVERY_TIMEOUT 60)
  set(wholeCost ${cost})
  if(shards GREATER 1)
    math(EXPR last "${shards} - 1")
    math(EXPR cost "${cost} / ${shards}")
    set(runs "")
    foreach(k RANGE ${last})
      list(APPEND runs ${k})
    endforeach()
  else()
    set(runs "")
  endif()
  # The whole executable once more in one process: tests then run after one
  # another, sharing singletons, allocators and I/O threads as the game does,
  # which finds faults that one test per process never meets. It takes as
  # long as all of its tests together, hence a longer limit than one test's.
  # Every test once more in a process of its own, forked by the executable
  # before any test ran (tests/support/TestMain.cpp): a test that passes only
  # after another one's leftovers fails here, at a fraction of the cost of
  # starting the executable once per test.
  # An isolated shard runs every shards-th test (GoogleTest's sharding
  # variables). The whole run stays one process, or a few: its leak check's
  # stop-the-world pass, in the games its tests start, faults more often
  # when many such runs load the machine side by side.
  # An executable whose whole run alone would outlast every other stage's
  # work splits it into a few processes; each still runs a share of the
  # tests one after another in one process, with its leak check at the end.
  if(wholeShards GREATER 1)
    math(EXPR lastWhole "${wholeShards} - 1")
    math(EXPR wholeCost "${wholeCost} / ${wholeShards}")
    set(wholes "")
    foreach(k RANGE ${lastWhole})
      add_test(NAME ${target}.whole.${k} COMMAND ${target})
      set_tests_properties(${target}.whole.${k} PROPERTIES ENVIRONMENT_MODIFICATION
        "GTEST_TOTAL_SHARDS=set:${wholeShards};GTEST_SHARD_INDEX=set:${k}")
      list(APPEND wholes ${target}.whole.${k})
    endforeach()
  else()
    add_test(NAME ${target}.whole COMMAND ${target})
    set(wholes ${target}.whole)
  endif()
  set(isolateds "")
  if(runs)
    foreach(k IN LISTS runs)
      add_test(NAME ${target}.isolated.${k} COMMAND ${target} --koo_isolate)
      set_tests_properties(${target}.isolated.${k} PROPERTIES ENVIRONMENT_MODIFICATION
        "GTEST_TOTAL_SHARDS=set:${shards};GTEST_SHARD_INDEX=set:${k}")
      list(APPEND isolateds ${target}.isolated.${k})
    endforeach()
  else()
    add_test(NAME ${target}.isolated COMMAND ${target} --koo_isolate)
    set(isolateds ${target}.isolated)
  endif()
  set_tests_properties(${wholes} PROPERTIES LABELS "${labels};whole" TIMEOUT 1200 COST ${wholeCost})
  set_tests_properties(${isolateds} PROPERTIES LABELS "${labels};isolated" TIMEOUT 1500 COST ${cost})
  # The leak check runs in the whole run only: it still sees every test's
  # memory there, while its exit scan (a second or more in a process that
  # holds a GL driver) is spared in the one-test processes.
  # The one-test processes also share the GL driver's shader cache (in the
  # build tree; empty in a clean clone, filled by the first tests): each
  # process otherwise compiles every GL program it draws with again, which
  # is most of a short device test's time. The whole runs and ThreadSanitizer
  # keep it off (scripts/test: the cache's writer thread and the leak check's
  # exit scan do not mix).
  # KOO_WHOLE_SHADER_CACHE (scripts/test sets it for dev): the whole runs
  # read the GL programs from a cache the release build's isolated runs
  # filled before them. Compiling them is most of a GL test's time in a
  # sanitizer build. Executables that start the game (STARTS_GAME) keep it
  # off: the game's own leak check at its exit, whose stop-the-world pass
  # can fault on the cache's thread, would fail their test, while a fault of
  # the test process's check is the one scripts/test knows and runs again.
  if(KOO_WHOLE_SHADER_CACHE AND NOT KOO_SANITIZE MATCHES "thread" AND NOT startsGame)
    foreach(t IN LISTS wholes)
      set_property(TEST ${t} APPEND PROPERTY ENVIRONMENT_MODIFICATION
        "MESA_SHADER_CACHE_DISABLE=set:false;MESA_SHADER_CACHE_DIR=set:${KOO_WHOLE_SHADER_CACHE}")
    endforeach()
  endif()
  set(env "ASAN_OPTIONS=string_append::detect_leaks=0")
  if(NOT KOO_SANITIZE MATCHES "thread")
    string(APPEND env ";MESA_SHADER_CACHE_DISABLE=set:false;MESA_SHADER_CACHE_DIR=set:${CMAKE_BINARY_DIR}/shader-cache")
  endif()
  set(file ${CMAKE_CURRENT_BINARY_DIR}/${target}_labels.cmake)
  file(WRITE ${file} "foreach(t IN LISTS ${target}_TESTS)\n  set_tests_properties(\"\${t}\" PROPERTIES LABELS \"${labels}\"\n    ENVIRONMENT_MODIFICATION \"${env}\")\nendforeach()\n")
  foreach(t IN LISTS isolateds)
    set_property(TEST ${t} APPEND PROPERTY ENVIRONMENT_MODIFICATION "${env}")
  endforeach()
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${file})
endfunction()

# koo_add_tests(<folder> [LIBS libs...] [COST seconds] [STARTS_GAME] [SHARDS n]
#               [WHOLE_SHARDS n]):
# one GoogleTest executable for the folder's *.cpp files, and a second one for
# its *_threads.cpp files, which carry the label "threads" and are the ones
# built under ThreadSanitizer. STARTS_GAME: the tests start the game's
# programs. SHARDS: the plain executable's isolated run is split into n
# processes; WHOLE_SHARDS: its whole run likewise.
# Test executables link as fixed-position programs: each test starts its own
# process, and a position-independent sanitizer build spends a large part of
# a short test relocating over a million pointers in the sanitizers' data.
# In optimised builds the test code itself compiles at -Og: the code under
# test keeps the build's own level, and the tests' bodies (expanded assertion
# macros, mostly) compile in half the time they take at -O1.
set(KOO_TEST_CODE_OPTIONS $<$<CONFIG:RelWithDebInfo,Release>:-Og>)
function(koo_test_link target)
  target_link_options(${target} PRIVATE -no-pie)
  target_compile_options(${target} PRIVATE ${KOO_TEST_CODE_OPTIONS})
  koo_test_pch(${target})
endfunction()

# The test framework and the standard headers the tests use most are compiled
# once, into one precompiled header that every test executable reuses
# (tests/CMakeLists.txt): the unity batches of the test folders are small
# (most end at a file-local name two files share), so each batch would
# otherwise parse them again. In the release build it takes about a third
# off the test code's compile time. The holder and the executables must agree
# on optimisation level and position-independence for GCC to accept the
# header; the executables link fixed-position anyway.
function(koo_test_pch target)
  if(NOT TARGET koo_test_pch)
    return()
  endif()
  set_target_properties(${target} PROPERTIES POSITION_INDEPENDENT_CODE OFF)
  target_precompile_headers(${target} REUSE_FROM koo_test_pch)
  koo_pch_launcher(${target})
endfunction()

# ccache caches compiles that include a precompiled header only when told to
# trust the header's macros.
function(koo_pch_launcher target)
  get_target_property(launcher ${target} CXX_COMPILER_LAUNCHER)
  if(launcher MATCHES "ccache")
    set_target_properties(${target} PROPERTIES CXX_COMPILER_LAUNCHER
      "${CMAKE_COMMAND};-E;env;CCACHE_SLOPPINESS=pch_defines,time_macros;${launcher}")
  endif()
endfunction()

function(koo_add_tests folder)
  cmake_parse_arguments(ARG "STARTS_GAME" "COST;SHARDS;WHOLE_SHARDS" "LIBS" ${ARGN})
  if(NOT ARG_SHARDS)
    set(ARG_SHARDS 1)
  endif()
  if(NOT ARG_WHOLE_SHARDS)
    set(ARG_WHOLE_SHARDS 1)
  endif()
  file(GLOB_RECURSE all CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  set(plain "")
  set(threaded "")
  foreach(f IN LISTS all)
    if(f MATCHES "_threads\\.cpp$")
      list(APPEND threaded ${f})
    elseif(NOT f MATCHES "/support/")
      list(APPEND plain ${f})
    endif()
  endforeach()
  file(GLOB_RECURSE support CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/support/*.cpp)
  if(plain AND NOT KOO_THREADS_ONLY)
    add_executable(test_${folder} ${plain} ${support})
    target_link_libraries(test_${folder} PRIVATE koo koo_testsupport koo_testmain ${ARG_LIBS} GTest::gtest GTest::gmock)
    koo_test_link(test_${folder})
    koo_unity(test_${folder})
    list(LENGTH plain cost)
    if(ARG_COST)
      set(cost ${ARG_COST})
    endif()
    koo_discover_tests(test_${folder} "${folder}" ${cost} "${ARG_STARTS_GAME}" ${ARG_SHARDS} ${ARG_WHOLE_SHARDS})
  endif()
  if(threaded)
    add_executable(test_${folder}_threads ${threaded} ${support})
    target_link_libraries(test_${folder}_threads PRIVATE koo koo_testsupport koo_testmain ${ARG_LIBS} GTest::gtest GTest::gmock)
    koo_test_link(test_${folder}_threads)
    koo_unity(test_${folder}_threads)
    list(LENGTH threaded cost)
    koo_discover_tests(test_${folder}_threads "${folder};threads" ${cost} "${ARG_STARTS_GAME}" 1 1)
  endif()
endfunction()

# koo_link_script_worlds(<library> <targets...>): the programs outside the
# tests (benchmarks, fuzz targets) that run in the script tests' kit worlds
# link them from one object library, compiled once for all of them. The demo
# script's test world needs the engine tests' support and is left out.
function(koo_link_script_worlds library)
  if(NOT TARGET koo_testsupport)
    return()
  endif()
  set(targets "")
  foreach(target IN LISTS ARGN)
    if(TARGET ${target})
      list(APPEND targets ${target})
    endif()
  endforeach()
  if(NOT targets)
    return()
  endif()
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/scripts/support/*.cpp)
  list(FILTER sources EXCLUDE REGEX "/DemoScriptWorld\\.cpp$")
  add_library(${library} OBJECT ${sources})
  target_include_directories(${library} PUBLIC ${CMAKE_SOURCE_DIR}/tests ${CMAKE_SOURCE_DIR}/tests/scripts)
  target_link_libraries(${library} PUBLIC koo koo_options koo_testsupport GTest::gtest)
  if(TARGET koo_contentkit)
    target_link_libraries(${library} PUBLIC koo_contentkit)
  endif()
  koo_unity(${library})
  foreach(target IN LISTS targets)
    # An object library's objects are linked only where it is named directly.
    target_link_libraries(${target} PRIVATE ${library} koo_testsupport)
  endforeach()
endfunction()
