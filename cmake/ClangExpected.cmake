# Flags that let clang 16 compile the program against GCC 12's standard library.
# GCC 12's <expected> is gated on the concepts level that clang 16 implements (conditionally
# trivial special members) but does not yet announce; raising the announced level lets the
# program's std::expected code build with it. Undefining the built-in value first keeps the
# redefinition quiet for clang-tidy too, which reports it despite -Wno-macro-redefined.
# The fuzz build compiles with these flags, and scripts/tidy hands them to clang-tidy:
# `cmake -P` on this file prints them, one a line.
set(KORVALUN_CLANG_EXPECTED_FLAGS -U__cpp_concepts -D__cpp_concepts=202002L)

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
    foreach(flag IN LISTS KORVALUN_CLANG_EXPECTED_FLAGS)
        execute_process(COMMAND ${CMAKE_COMMAND} -E echo ${flag})
    endforeach()
endif()
