# Project-wide compile settings and helpers for libraries and tests.
add_library(kavoset_options INTERFACE)
target_include_directories(kavoset_options INTERFACE ${PROJECT_SOURCE_DIR} ${PROJECT_BINARY_DIR}/include)
target_compile_options(kavoset_options INTERFACE -Wall -Wextra)
if(KAVOSET_WERROR)
  target_compile_options(kavoset_options INTERFACE -Werror)
  # GCC 12's optimiser reports overlaps and overflows inside libstdc++'s own
  # string and vector code that cannot happen (std::string operator+,
  # vector::insert of an initializer list); they stay warnings there.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
    target_compile_options(kavoset_options INTERFACE -Wno-error=restrict -Wno-error=stringop-overflow)
  endif()
endif()
# GCC 12 at -O3 (Release) reports overlapping copies inside libstdc++'s
# std::string operator+ (a literal before a string) that cannot happen; its
# -Wrestrict says nothing true of this code there, so Release turns it off.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  target_compile_options(kavoset_options INTERFACE $<$<CONFIG:Release>:-Wno-restrict>)
endif()
target_link_libraries(kavoset_options INTERFACE Threads::Threads)
if(KAVOSET_ASAN)
  target_compile_options(kavoset_options INTERFACE -fsanitize=address -fno-omit-frame-pointer)
  target_link_options(kavoset_options INTERFACE -fsanitize=address)
endif()
if(KAVOSET_FUZZ AND CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  # Coverage feedback from the libraries under test, not only from the
  # harnesses: every library of the fuzz build is instrumented.
  target_compile_options(kavoset_options INTERFACE -fsanitize=fuzzer-no-link,address -fno-omit-frame-pointer)
  target_link_options(kavoset_options INTERFACE -fsanitize=address)
endif()
# Instrumented builds (sanitizers, fuzzing) say so to the code: the SPC700's
# threaded decoder, the 65816 executor and the routine kit then leave their
# inlining to the compiler (snes/audio/spc_ops.h,
# interp/interp816_internal.h, generated/routine_kit.h).
if(KAVOSET_ASAN OR KAVOSET_UBSAN OR KAVOSET_FUZZ)
  target_compile_definitions(kavoset_options INTERFACE KAVOSET_SANITIZED=1)
endif()
# The sanitizer build checks for leaks in every test and in every program a
# test starts (they inherit the environment).
set(KAVOSET_SANITIZER_ENV "")
if(KAVOSET_ASAN)
  set(KAVOSET_SANITIZER_ENV
      "ASAN_OPTIONS=detect_leaks=1:abort_on_error=0;UBSAN_OPTIONS=print_stacktrace=1;LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tests/lsan.supp")
endif()
# The sanitizer builds report by file and line, for which line tables
# suffice; full debug info made every unit a quarter slower to compile there.
if(KAVOSET_ASAN OR KAVOSET_UBSAN)
  target_compile_options(kavoset_options INTERFACE -g1)
endif()
# GCC's maybe-uninitialized warnings are false alarms under the sanitizers
# (in the standard library's own headers).
if((KAVOSET_ASAN OR KAVOSET_UBSAN) AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  target_compile_options(kavoset_options INTERFACE -Wno-maybe-uninitialized)
endif()
if(KAVOSET_UBSAN)
  target_compile_options(kavoset_options INTERFACE -fsanitize=undefined -fno-sanitize-recover=undefined)
  target_link_options(kavoset_options INTERFACE -fsanitize=undefined)
endif()

# The program's libraries follow cmake/layers.txt: one static library per
# folder of the table, kavoset_<folder with "/" as "_"> (kavoset_snes_audio,
# kavoset_generated, ...), linking exactly the libraries of the folders its
# row names. Each top-level folder is also an interface library of the same
# name (kavoset_snes) that links all of its own.
set(KAVOSET_LAYER_TABLE "${PROJECT_SOURCE_DIR}/cmake/layers.txt")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${KAVOSET_LAYER_TABLE}")
file(STRINGS "${KAVOSET_LAYER_TABLE}" _kavoset_layer_rows REGEX "^[A-Za-z0-9_/]+:")
set(KAVOSET_LAYERS)
foreach(_row IN LISTS _kavoset_layer_rows)
  string(REGEX REPLACE "#.*$" "" _row "${_row}")
  string(REGEX MATCH "^([A-Za-z0-9_/]+):(.*)$" _m "${_row}")
  set(_folder "${CMAKE_MATCH_1}")
  set(_uses "${CMAKE_MATCH_2}")
  separate_arguments(_uses UNIX_COMMAND "${_uses}")
  list(APPEND KAVOSET_LAYERS "${_folder}")
  set(KAVOSET_LAYER_USES_${_folder} "${_uses}")
endforeach()

function(kavoset_layer_target out folder)
  string(REPLACE "/" "_" name "kavoset_${folder}")
  set(${out} ${name} PARENT_SCOPE)
endfunction()

# kavoset_layer(<folder> [EXCLUDE <file>...] [SOURCES ...] [LIBS <external>...]):
# the library of one folder of the table, from its own *.cpp (not those of its
# sub-folders) but the excluded ones, plus SOURCES.
function(kavoset_layer folder)
  cmake_parse_arguments(L "" "" "EXCLUDE;SOURCES;LIBS" ${ARGN})
  if(NOT folder IN_LIST KAVOSET_LAYERS)
    message(FATAL_ERROR "${folder} is not a library's folder of cmake/layers.txt")
  endif()
  file(GLOB srcs CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/${folder}/*.cpp" "${PROJECT_SOURCE_DIR}/${folder}/*.c")
  foreach(e IN LISTS L_EXCLUDE)
    list(REMOVE_ITEM srcs "${PROJECT_SOURCE_DIR}/${folder}/${e}")
  endforeach()
  list(APPEND srcs ${L_SOURCES})
  if(NOT srcs)
    message(FATAL_ERROR "${folder} has no sources")
  endif()
  kavoset_layer_target(name ${folder})
  add_library(${name} STATIC ${srcs})
  set(uses)
  foreach(u IN LISTS KAVOSET_LAYER_USES_${folder})
    kavoset_layer_target(t ${u})
    list(APPEND uses ${t})
  endforeach()
  target_link_libraries(${name} PUBLIC kavoset_options ${uses} ${L_LIBS})
  string(REGEX MATCH "^[^/]+" top "${folder}")
  if(NOT top STREQUAL folder)
    if(NOT TARGET kavoset_${top})
      add_library(kavoset_${top} INTERFACE)
    endif()
    target_link_libraries(kavoset_${top} INTERFACE ${name})
  endif()
endfunction()

# kavoset_test(<name> LIBS <lib>... [SOURCES ...] [OWN_DISPLAY]): gtest
# executable test_<name> from tests/<name>/*.cpp, its cases registered with
# ctest. OWN_DISPLAY gives each case an X server of its own (the window
# tests that press keys and move the pointer), so they run side by side.
function(kavoset_test name)
  cmake_parse_arguments(T "OWN_DISPLAY" "" "LIBS;SOURCES;GUEST" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp")
  if(NOT srcs AND NOT T_SOURCES)
    message(STATUS "test_${name}: no sources yet")
    return()
  endif()
  add_executable(test_${name} ${srcs} ${T_SOURCES})
  target_link_libraries(test_${name} PRIVATE kavoset_options kavoset_test_common ${T_LIBS} GTest::gtest GTest::gtest_main GTest::gmock)
  if(T_OWN_DISPLAY)
    target_link_libraries(test_${name} PRIVATE kavoset_test_display)
  endif()
  # Line tables only: full debug info made the test units a third slower to
  # compile, and a failing test's trace needs no more than its lines.
  target_compile_options(test_${name} PRIVATE $<$<CONFIG:RelWithDebInfo>:-g1>)
  # Under the sanitizers a test unit at -O2 compiles in twice the time of one
  # at -O1, and the tests' time is spent in the libraries they drive, which
  # keep the build's own optimisation.
  if(KAVOSET_ASAN OR KAVOSET_UBSAN)
    target_compile_options(test_${name} PRIVATE -O1)
  endif()
  target_compile_definitions(test_${name} PRIVATE KAVOSET_TEST_DATA_DIR="${CMAKE_CURRENT_SOURCE_DIR}"
                             KAVOSET_GUEST_DIR="${PROJECT_BINARY_DIR}/guest")
  foreach(g IN LISTS T_GUEST)
    add_dependencies(test_${name} guest_${g})
  endforeach()
  set(env "SDL_VIDEODRIVER=dummy;SDL_VIDEO_DRIVER=dummy;SDL_AUDIO_DRIVER=dummy;SDL_AUDIODRIVER=dummy")
  if(KAVOSET_SANITIZER_ENV)
    list(APPEND env ${KAVOSET_SANITIZER_ENV})
  endif()
  gtest_discover_tests(test_${name} DISCOVERY_MODE PRE_TEST
                       WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
  # gtest_discover_tests flattens a list-valued property (only the first
  # variable would reach the tests), so the environment is set on the tests
  # it found by a script ctest reads after their list.
  set(env_script "${CMAKE_CURRENT_BINARY_DIR}/test_${name}_env.cmake")
  set(props "ENVIRONMENT \"${env}\"")
  file(WRITE "${env_script}" "foreach(t IN LISTS test_${name}_TESTS)\n"
       "  set_tests_properties(\"\${t}\" PROPERTIES ${props})\nendforeach()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${env_script}")
endfunction()
