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
# The sanitizer build checks for leaks in every test and in every program a
# test starts (they inherit the environment).
set(KAVOSET_SANITIZER_ENV "")
if(KAVOSET_ASAN)
  set(KAVOSET_SANITIZER_ENV
      "ASAN_OPTIONS=detect_leaks=1:abort_on_error=0;UBSAN_OPTIONS=print_stacktrace=1;LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tests/lsan.supp")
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

# kavoset_module(<name> <folder> PATTERNS <glob>... [EXCLUDE <glob>...] [LIBS <lib>...])
# A static library from the sources of <folder> whose file names match the
# patterns. Several modules share one folder; kavoset_folder() collects them.
function(kavoset_module name folder)
  cmake_parse_arguments(M "" "" "PATTERNS;EXCLUDE;LIBS" ${ARGN})
  set(srcs)
  foreach(p IN LISTS M_PATTERNS)
    file(GLOB found CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/${folder}/${p}.cpp"
                                       "${PROJECT_SOURCE_DIR}/${folder}/${p}.c")
    list(APPEND srcs ${found})
  endforeach()
  foreach(p IN LISTS M_EXCLUDE)
    file(GLOB gone CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/${folder}/${p}.cpp"
                                      "${PROJECT_SOURCE_DIR}/${folder}/${p}.c")
    if(gone)
      list(REMOVE_ITEM srcs ${gone})
    endif()
  endforeach()
  list(REMOVE_DUPLICATES srcs)
  if(NOT srcs)
    set(stub "${PROJECT_BINARY_DIR}/stubs/${name}_empty.cpp")
    file(WRITE "${stub}.in" "// empty module ${name}\n")
    configure_file("${stub}.in" "${stub}" COPYONLY)
    set(srcs "${stub}")
  endif()
  add_library(${name} STATIC ${srcs})
  target_link_libraries(${name} PUBLIC kavoset_options ${M_LIBS})
  set_property(GLOBAL APPEND PROPERTY KAVOSET_MODULES_${folder} ${name})
  set_property(GLOBAL APPEND PROPERTY KAVOSET_CLAIMED_${folder} ${srcs})
endfunction()

# kavoset_folder(<folder> [LIBS ...]): the folder library kavoset_<folder>,
# holding every source no module claimed and linking all the folder's modules.
function(kavoset_folder folder)
  cmake_parse_arguments(F "" "" "LIBS;EXCLUDE" ${ARGN})
  file(GLOB all CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/${folder}/*.cpp" "${PROJECT_SOURCE_DIR}/${folder}/*.c")
  foreach(e IN LISTS F_EXCLUDE)
    list(REMOVE_ITEM all "${PROJECT_SOURCE_DIR}/${folder}/${e}")
  endforeach()
  get_property(claimed GLOBAL PROPERTY KAVOSET_CLAIMED_${folder})
  get_property(mods GLOBAL PROPERTY KAVOSET_MODULES_${folder})
  if(claimed)
    list(REMOVE_ITEM all ${claimed})
  endif()
  if(NOT all)
    set(stub "${PROJECT_BINARY_DIR}/stubs/${folder}_rest.cpp")
    file(WRITE "${stub}.in" "// no further sources in ${folder}\n")
    configure_file("${stub}.in" "${stub}" COPYONLY)
    set(all "${stub}")
  endif()
  add_library(kavoset_${folder} STATIC ${all})
  target_link_libraries(kavoset_${folder} PUBLIC kavoset_options ${mods} ${F_LIBS})
endfunction()

# kavoset_test(<name> LIBS <lib>... [SOURCES ...] [LOCK <resource>]): gtest
# executable test_<name> from tests/<name>/*.cpp, its cases registered with
# ctest. Cases of programs sharing a LOCK never run at the same time.
function(kavoset_test name)
  cmake_parse_arguments(T "" "LOCK" "LIBS;SOURCES;GUEST" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp")
  if(NOT srcs AND NOT T_SOURCES)
    message(STATUS "test_${name}: no sources yet")
    return()
  endif()
  add_executable(test_${name} ${srcs} ${T_SOURCES})
  target_link_libraries(test_${name} PRIVATE kavoset_options kavoset_test_common ${T_LIBS} GTest::gtest GTest::gtest_main GTest::gmock)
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
  if(T_LOCK)
    string(APPEND props " RESOURCE_LOCK ${T_LOCK}")
  endif()
  file(WRITE "${env_script}" "foreach(t IN LISTS test_${name}_TESTS)\n"
       "  set_tests_properties(\"\${t}\" PROPERTIES ${props})\nendforeach()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${env_script}")
endfunction()
