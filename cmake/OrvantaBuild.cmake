# Shared build rules: warnings, sanitizers and the helpers every folder uses.

set(ORVANTA_WARNINGS -Wall -Wextra)
if(ORVANTA_WERROR)
  list(APPEND ORVANTA_WARNINGS -Werror)
endif()

# Release builds keep line tables (no full debug information), so the exception report's call
# stacks name file and line there too.
string(APPEND CMAKE_CXX_FLAGS_RELEASE " -g1")
string(APPEND CMAKE_C_FLAGS_RELEASE " -g1")

if(ORVANTA_SANITIZE)
  string(REPLACE ";" "," _orvanta_sanitizers "${ORVANTA_SANITIZE}")
  add_compile_options(-fsanitize=${_orvanta_sanitizers} -fno-omit-frame-pointer)
  add_link_options(-fsanitize=${_orvanta_sanitizers})
  if("undefined" IN_LIST ORVANTA_SANITIZE)
    add_compile_options(-fno-sanitize-recover=undefined)
  endif()
endif()
if(ORVANTA_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "ORVANTA_FUZZ needs clang (CXX=clang++)")
  endif()
  add_compile_options(-fsanitize=fuzzer-no-link,address -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address)
endif()

# The build's program folder: the launcher's folder, where the suite's other programs are
# started from.
set(ORVANTA_PROGRAM_DIR "${PROJECT_BINARY_DIR}/bin")

# Adds each listed folder that has a CMakeLists.txt.
function(orvanta_add_subdirectories)
  foreach(dir IN LISTS ARGN)
    if(EXISTS "${CMAKE_CURRENT_SOURCE_DIR}/${dir}/CMakeLists.txt")
      add_subdirectory(${dir})
    endif()
  endforeach()
endfunction()

# The sources of a target: the listed ones, and with GLOB every .cpp and .h of the current
# folder and of the named sub-folders.
function(_orvanta_sources out listed glob subdirs)
  set(sources ${listed})
  if(glob)
    set(dirs "${CMAKE_CURRENT_SOURCE_DIR}")
    foreach(sub IN LISTS subdirs)
      list(APPEND dirs "${CMAKE_CURRENT_SOURCE_DIR}/${sub}")
    endforeach()
    foreach(dir IN LISTS dirs)
      file(GLOB globbed CONFIGURE_DEPENDS "${dir}/*.cpp" "${dir}/*.h")
      list(APPEND sources ${globbed})
    endforeach()
  endif()
  set(${out} ${sources} PARENT_SCOPE)
endfunction()

# orvanta_add_library(<name> [SOURCES ...] [GLOB] [DEPS ...])
# A static library of one folder. GLOB takes every .cpp of the folder (and its
# sub-folders named in GLOB_DIRS), so parallel work adds files without editing this list.
function(orvanta_add_library name)
  cmake_parse_arguments(ARG "GLOB" "" "SOURCES;DEPS;GLOB_DIRS" ${ARGN})
  _orvanta_sources(sources "${ARG_SOURCES}" ${ARG_GLOB} "${ARG_GLOB_DIRS}")
  list(FILTER sources INCLUDE REGEX "\\.cpp$")
  if(NOT sources)
    # Headers only so far: an interface library, so dependants can link it already.
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE "${PROJECT_SOURCE_DIR}")
    target_link_libraries(${name} INTERFACE ${ARG_DEPS})
    return()
  endif()
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC "${PROJECT_SOURCE_DIR}")
  target_compile_options(${name} PRIVATE ${ORVANTA_WARNINGS})
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
endfunction()

# orvanta_add_test(<name> [SOURCES ...] [GLOB] [DEPS ...] [LABELS ...] [WIDGETS])
# One GoogleTest program, its tests registered with CTest one by one. WIDGETS gives it a
# QApplication on the offscreen screen; label 'threads' adds it to the ThreadSanitizer run.
function(orvanta_add_test name)
  cmake_parse_arguments(ARG "GLOB;WIDGETS" "" "SOURCES;DEPS;LABELS;GLOB_DIRS" ${ARGN})
  _orvanta_sources(sources "${ARG_SOURCES}" ${ARG_GLOB} "${ARG_GLOB_DIRS}")
  if(NOT sources)
    return()
  endif()
  add_executable(${name} ${sources})
  target_compile_options(${name} PRIVATE ${ORVANTA_WARNINGS})
  if(ARG_WIDGETS)
    target_link_libraries(${name} PRIVATE orvanta_test_main_widgets)
    list(APPEND ARG_LABELS widgets)
  else()
    target_link_libraries(${name} PRIVATE orvanta_test_main)
  endif()
  target_link_libraries(${name} PRIVATE ${ARG_DEPS})
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
                       PROPERTIES LABELS "${ARG_LABELS}")
  if("threads" IN_LIST ARG_LABELS)
    set_property(GLOBAL APPEND PROPERTY ORVANTA_THREAD_TESTS ${name})
  endif()
endfunction()

# orvanta_add_fuzzers(DEPS ... [OPTIONS -max_len=... ...])
# One libFuzzer target per *Fuzzer.cpp of the folder, named after the file
# (IniFileFuzzer.cpp -> IniFileFuzzer). Seeds go in corpus/<name>/ beside it. tools/fuzz runs them.
# OPTIONS: libFuzzer's options for the folder's targets (the longest input, the time-out of
# one input), kept in <name>.options beside each program for tools/fuzz.
function(orvanta_add_fuzzers)
  cmake_parse_arguments(ARG "" "" "DEPS;OPTIONS" ${ARGN})
  list(JOIN ARG_OPTIONS " " options)
  file(GLOB sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*Fuzzer.cpp")
  foreach(source IN LISTS sources)
    get_filename_component(name "${source}" NAME_WE)
    add_executable(${name} ${source})
    target_compile_options(${name} PRIVATE ${ORVANTA_WARNINGS})
    target_link_options(${name} PRIVATE -fsanitize=fuzzer,address)
    target_link_libraries(${name} PRIVATE ${ARG_DEPS})
    set_property(GLOBAL APPEND PROPERTY ORVANTA_FUZZERS ${name})
    # A short run on the seeds as a CTest test labelled 'fuzz'; new inputs go to the build tree.
    set(corpus "${CMAKE_CURRENT_BINARY_DIR}/corpus/${name}")
    file(MAKE_DIRECTORY "${corpus}")
    set(seeds "")
    if(IS_DIRECTORY "${CMAKE_CURRENT_SOURCE_DIR}/corpus/${name}")
      set(seeds "${CMAKE_CURRENT_SOURCE_DIR}/corpus/${name}")
    endif()
    file(WRITE "${CMAKE_CURRENT_BINARY_DIR}/${name}.options" "${options}\n")
    add_test(NAME ${name} COMMAND ${name} -max_total_time=${ORVANTA_FUZZ_SECONDS} -max_len=1048576 -print_final_stats=0 ${ARG_OPTIONS}
             -artifact_prefix=${CMAKE_CURRENT_BINARY_DIR}/ "${corpus}" ${seeds})
    set_tests_properties(${name} PROPERTIES LABELS fuzz)
  endforeach()
endfunction()

# orvanta_add_benchmark(<name> [SOURCES ...] [GLOB] [DEPS ...])
# One Google Benchmark program; GLOB takes every .cpp of the folder. The program's main
# comes from the benchmark library.
function(orvanta_add_benchmark name)
  cmake_parse_arguments(ARG "GLOB" "" "SOURCES;DEPS" ${ARGN})
  _orvanta_sources(sources "${ARG_SOURCES}" ${ARG_GLOB} "")
  add_executable(${name} ${sources})
  target_compile_options(${name} PRIVATE ${ORVANTA_WARNINGS})
  target_link_libraries(${name} PRIVATE benchmark::benchmark_main ${ARG_DEPS})
endfunction()

# orvanta_schema_table_names(<var> <table list>)
# The table names of the schema's table list (schema/Tables.tsv) in its order, for the
# files generated from it; a change of the list reconfigures the calling folder.
function(orvanta_schema_table_names var data)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${data}")
  file(STRINGS "${data}" lines REGEX "^table\t")
  set(names "")
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "^table\t([^\t]*).*$" "\\1" table "${line}")
    list(APPEND names "${table}")
  endforeach()
  set(${var} "${names}" PARENT_SCOPE)
endfunction()
