# gl_library(NAME DIR folder [DEPS targets...])
# Builds target gl_NAME from every .cpp directly inside the folder (not its
# sub-folders, which are libraries of their own). A folder without sources yet
# becomes an INTERFACE library so the dependency graph is fixed from the start.
function(gl_library name)
  cmake_parse_arguments(ARG "" "DIR" "DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${ARG_DIR}/*.cpp)
  if(sources)
    add_library(gl_${name} STATIC ${sources})
    target_include_directories(gl_${name} PUBLIC ${CMAKE_SOURCE_DIR})
    target_link_libraries(gl_${name} PUBLIC ${ARG_DEPS})
  else()
    add_library(gl_${name} INTERFACE)
    target_include_directories(gl_${name} INTERFACE ${CMAKE_SOURCE_DIR})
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
