# In the sanitizer build with clang every object also carries libFuzzer's
# coverage, so that the fuzz harnesses (fuzz/) link the very objects the
# sanitizer suite tests; one build serves both. Sets GULPO_FUZZ_BUILD.
set(GULPO_FUZZ_BUILD OFF)
if(NOT GULPO_FUZZ)
  return()
endif()
if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  message(STATUS "The fuzz harnesses need clang: not built")
  return()
endif()
# libFuzzer's runtime comes with clang's compiler-rt package; try it.
include(CheckCXXSourceCompiles)
set(CMAKE_REQUIRED_FLAGS -fsanitize=fuzzer,address,undefined)
check_cxx_source_compiles("extern \"C\" int LLVMFuzzerTestOneInput(const unsigned char*, unsigned long) { return 0; }"
                          GULPO_LIBFUZZER_LINKS)
unset(CMAKE_REQUIRED_FLAGS)
if(NOT GULPO_LIBFUZZER_LINKS)
  message(STATUS "clang cannot link libFuzzer: the fuzz harnesses are not built")
  return()
endif()
set(GULPO_FUZZ_BUILD ON)
add_compile_options(-fsanitize=fuzzer-no-link)
add_link_options(-fsanitize=fuzzer-no-link)
