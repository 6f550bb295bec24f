# gl_library(NAME DIR folder [DEPS targets...])
# Builds target gl_NAME from every .cpp directly inside the folder (not its
# sub-folders, which are libraries of their own). A folder without sources yet
# becomes an INTERFACE library so the dependency graph is fixed from the start.
#
# Each library exports only its own include folder: build/include/gl_NAME
# holds a link named like the source folder (build/include/gl_tps/storage/tps
# -> storage/tps), so `#include "storage/tps/tps_file.h"` is found by the
# library itself and by what depends on it, and a header of a library it does
# not depend on is not found at all. A folder's link also reaches its
# sub-folders; the libraries there are ones it depends on anyway.
function(gl_include_folder target dir)
  set(root ${CMAKE_BINARY_DIR}/include/${target})
  get_filename_component(parent ${root}/${dir} DIRECTORY)
  file(MAKE_DIRECTORY ${parent})
  file(CREATE_LINK ${CMAKE_SOURCE_DIR}/${dir} ${root}/${dir} SYMBOLIC)
  set(GL_INCLUDE_ROOT ${root} PARENT_SCOPE)
endfunction()

function(gl_library name)
  cmake_parse_arguments(ARG "" "DIR" "DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${ARG_DIR}/*.cpp)
  gl_include_folder(gl_${name} ${ARG_DIR})
  if(sources)
    add_library(gl_${name} STATIC ${sources})
    target_include_directories(gl_${name} PUBLIC ${GL_INCLUDE_ROOT})
    target_link_libraries(gl_${name} PUBLIC ${ARG_DEPS})
  else()
    add_library(gl_${name} INTERFACE)
    target_include_directories(gl_${name} INTERFACE ${GL_INCLUDE_ROOT})
    target_link_libraries(gl_${name} INTERFACE ${ARG_DEPS})
  endif()
endfunction()

# gl_test_suite(NAME DIR folder DEPS targets... [QT])
# One test binary per library: every *_test.cpp in tests/<folder>. QT suites
# get a main() that creates the QApplication (offscreen platform).
function(gl_test_suite name)
  cmake_parse_arguments(ARG "QT" "DIR" "DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/${ARG_DIR}/*_test.cpp)
  if(NOT sources)
    return()
  endif()
  add_executable(${name}_tests ${sources})
  if(ARG_QT)
    target_link_libraries(${name}_tests PRIVATE ${ARG_DEPS} gl_test_main_qt)
  else()
    target_link_libraries(${name}_tests PRIVATE ${ARG_DEPS} gl_test_main)
  endif()
  gtest_discover_tests(${name}_tests
    WORKING_DIRECTORY ${CMAKE_BINARY_DIR}
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen"
    DISCOVERY_TIMEOUT 60)
endfunction()
