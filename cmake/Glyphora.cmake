# Helpers shared by every library, test and benchmark of the tree.

# Adds every direct child folder of DIR that has a CMakeLists.txt.
function(gly_add_subdirs dir)
  file(GLOB children RELATIVE ${CMAKE_CURRENT_SOURCE_DIR}/${dir} ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*)
  list(SORT children)
  foreach(child ${children})
    if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/${child}/CMakeLists.txt)
      add_subdirectory(${dir}/${child})
    endif()
  endforeach()
endfunction()

# gly_library(NAME SOURCES a.cpp ... [DEPS lib ...] [PRIVATE_DEPS lib ...])
# A shared library whose public headers live in include/ beside its sources.
# Others link it as gly::NAME: a misspelt alias fails at configure time instead
# of silently becoming a linker flag.
function(gly_library name)
  cmake_parse_arguments(A "" "" "SOURCES;DEPS;PRIVATE_DEPS" ${ARGN})
  add_library(${name} SHARED ${A_SOURCES})
  add_library(gly::${name} ALIAS ${name})
  target_include_directories(${name} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/include)
  if(A_DEPS)
    target_link_libraries(${name} PUBLIC ${A_DEPS})
  endif()
  if(A_PRIVATE_DEPS)
    target_link_libraries(${name} PRIVATE ${A_PRIVATE_DEPS})
  endif()
endfunction()

# gly_test(NAME SOURCES t.cpp ... [DEPS lib ...] [GUI] [TIMEOUT s] [LOCK resource])
# A GoogleTest executable; its cases are registered with CTest one by one.
# GUI tests carry the label "gui" and need a display (test.sh runs CTest under xvfb-run).
function(gly_test name)
  cmake_parse_arguments(A "GUI" "TIMEOUT;LOCK" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  target_link_libraries(${name} PRIVATE ${A_DEPS} gly::testkit GTest::gtest GTest::gtest_main GTest::gmock)
  target_compile_definitions(${name} PRIVATE
    GLY_SOURCE_DIR="${CMAKE_SOURCE_DIR}" GLY_TEST_DIR="${CMAKE_CURRENT_SOURCE_DIR}")
  if(NOT A_TIMEOUT)
    set(A_TIMEOUT 300)
  endif()
  set(labels unit)
  set(extra)
  if(A_GUI)
    set(labels gui)
    # One X display for every GUI test: focus, the clipboard and the PRIMARY
    # selection belong to the display, so GUI tests run one after another.
    set(extra RESOURCE_LOCK x_display)
  elseif(A_LOCK)
    # Tests that share something of the machine (their own X servers, which
    # find a free display number at start) run one after another.
    set(extra RESOURCE_LOCK ${A_LOCK})
  endif()
  gtest_discover_tests(${name}
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
    DISCOVERY_TIMEOUT 60
    PROPERTIES LABELS "${labels}" TIMEOUT ${A_TIMEOUT} ${extra})
endfunction()

# gly_bench(NAME SOURCES b.cpp ... [DEPS lib ...])
function(gly_bench name)
  cmake_parse_arguments(A "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  target_link_libraries(${name} PRIVATE ${A_DEPS} gly::testkit benchmark::benchmark)
endfunction()
