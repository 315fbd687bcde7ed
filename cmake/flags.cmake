# Flags shared by every target. Float and double results are behaviour
# (positions, fades, resampling): no contraction into fused multiply-adds and
# never any fast-math.
add_compile_options(-Wall -Wextra -ffp-contract=off -fno-fast-math)

if(DUZE_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()

if(DUZE_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "the fuzz build needs clang (CXX=clang++)")
  endif()
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()

# Adds a library of this project: sources from src/ and its folders, headers from include/,
# and (unless fuzzing) one GoogleTest program from tests/. With MUSIC_TESTS that
# program plays with the real module-music library: it is told whether the
# build requires the library (DUZE_REQUIRE_MUSIC_LIBRARY, 0 or 1), and a
# Windows build puts the SDK's DLL beside it, where the loader looks first.
function(duze_library name)
  cmake_parse_arguments(ARG "MUSIC_TESTS" "" "PUBLIC_LIBS;PRIVATE_LIBS;TEST_LIBS" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/src/*.cpp)
  add_library(${name} STATIC ${srcs})
  target_include_directories(${name} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/include
                                     PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC ${ARG_PUBLIC_LIBS} PRIVATE ${ARG_PRIVATE_LIBS})
  if(DUZE_TESTS AND NOT DUZE_FUZZ)
    file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*.cpp)
    if(tests)
      add_executable(${name}-tests ${tests})
      target_include_directories(${name}-tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/src
                                                       ${CMAKE_CURRENT_SOURCE_DIR}/tests)
      target_link_libraries(${name}-tests PRIVATE ${name} ${ARG_TEST_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
      target_compile_definitions(${name}-tests PRIVATE
        DUZE_GENDATA="$<TARGET_FILE:finwhirl-gendata>"
        DUZE_TEST_BINARY_DIR="${CMAKE_CURRENT_BINARY_DIR}")
      add_dependencies(${name}-tests finwhirl-gendata)
      if(ARG_MUSIC_TESTS)
        target_compile_definitions(${name}-tests PRIVATE
          DUZE_REQUIRE_MUSIC_LIBRARY=$<BOOL:${DUZE_REQUIRE_MUSIC_LIBRARY}>)
        if(WIN32 AND DUZE_MUSIC_DLL)
          set(beside ${CMAKE_CURRENT_BINARY_DIR}/libopenmpt.dll)
          add_custom_command(OUTPUT ${beside}
            COMMAND ${CMAKE_COMMAND} -E copy ${DUZE_MUSIC_DLL} ${beside}
            DEPENDS ${DUZE_MUSIC_DLL} VERBATIM)
          add_custom_target(${name}-tests-music-library DEPENDS ${beside})
          add_dependencies(${name}-tests ${name}-tests-music-library)
        endif()
      endif()
      if(WIN32)
        # Under Wine each program start is slow: the cases are not listed
        # at build time, and each program runs as a few GoogleTest shards.
        foreach(shard RANGE 5)
          add_test(NAME ${name}-tests.${shard} COMMAND ${name}-tests)
          set_tests_properties(${name}-tests.${shard} PROPERTIES LABELS unit TIMEOUT 900
            ENVIRONMENT "GTEST_TOTAL_SHARDS=6;GTEST_SHARD_INDEX=${shard}")
        endforeach()
      else()
        gtest_discover_tests(${name}-tests DISCOVERY_TIMEOUT 60 PROPERTIES LABELS unit)
      endif()
    endif()
  endif()
endfunction()
