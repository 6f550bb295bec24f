# gl_library(NAME DIR folder [DEPS targets...])
# Builds target gl_NAME from every .cpp directly inside the folder (not its
# sub-folders, which are libraries of their own). A folder without sources yet
# becomes an INTERFACE library so the dependency graph is fixed from the start.
#
# Each library exports only its own headers: build/layers/gl_NAME holds the
# folder (named like the source folder) with a link to each header directly
# inside it (build/layers/gl_tps/storage/tps/tps_file.h ->
# storage/tps/tps_file.h), so `#include "storage/tps/tps_file.h"` is found by
# the library itself and by what depends on it, and a header of a library it
# does not depend on is not found at all, a sub-folder's library included
# (platform/ does not see platform/widgets/).
function(gl_library_headers target dir)
  set(folder ${CMAKE_BINARY_DIR}/layers/${target}/${dir})
  file(MAKE_DIRECTORY ${folder})
  file(GLOB headers CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${dir}/*.h)
  set(wanted "")
  foreach(header IN LISTS headers)
    get_filename_component(name ${header} NAME)
    file(CREATE_LINK ${header} ${folder}/${name} SYMBOLIC)
    list(APPEND wanted ${folder}/${name})
  endforeach()
  # Links of headers that moved away or were removed.
  file(GLOB links LIST_DIRECTORIES false ${folder}/*)
  foreach(link IN LISTS links)
    if(NOT link IN_LIST wanted AND IS_SYMLINK ${link})
      file(REMOVE ${link})
    endif()
  endforeach()
  set(GL_INCLUDE_ROOT ${CMAKE_BINARY_DIR}/layers/${target} PARENT_SCOPE)
endfunction()

# gl_include_folder(TARGET folder): the include root for the tests and the
# benchmarks, whose folders are not libraries: build/include/TARGET holds one
# link named like the folder, reaching everything under it.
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
  gl_library_headers(gl_${name} ${ARG_DIR})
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

# gl_test_suite(NAME DIR folder DEPS targets... [GUI | WIDGETS])
# One test binary per library: every *_test.cpp in tests/<folder>. GUI suites
# get a main() that creates a QGuiApplication (fonts, pictures, page drawing),
# WIDGETS suites one that creates the QApplication (both on the offscreen
# platform); the others a plain main().
function(gl_test_suite name)
  cmake_parse_arguments(ARG "GUI;WIDGETS" "DIR" "DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/${ARG_DIR}/*_test.cpp)
  if(NOT sources)
    return()
  endif()
  add_executable(${name}_tests ${sources})
  if(ARG_WIDGETS)
    target_link_libraries(${name}_tests PRIVATE ${ARG_DEPS} gl_test_main_qt)
  elseif(ARG_GUI)
    target_link_libraries(${name}_tests PRIVATE ${ARG_DEPS} gl_test_main_gui)
  else()
    target_link_libraries(${name}_tests PRIVATE ${ARG_DEPS} gl_test_main)
  endif()
  gtest_discover_tests(${name}_tests
    WORKING_DIRECTORY ${CMAKE_BINARY_DIR}
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen"
    DISCOVERY_TIMEOUT 60)
endfunction()

# gl_forbid_link(FORBIDDEN target... ) fails the configuration when one of
# the targets reaches FORBIDDEN through what it links, directly or through the
# usage requirements of the libraries it links (imported ones included), and
# names the way it gets there. This is how the build keeps a layer off a
# library: catalogue logic off Qt Widgets, the storage engine off Qt.
function(_gl_linked_targets target out)
  set(linked "")
  get_target_property(type ${target} TYPE)
  set(properties INTERFACE_LINK_LIBRARIES)
  if(NOT type STREQUAL "INTERFACE_LIBRARY")
    get_target_property(imported ${target} IMPORTED)
    if(NOT imported)
      list(APPEND properties LINK_LIBRARIES)
    endif()
  endif()
  foreach(property IN LISTS properties)
    get_target_property(entries ${target} ${property})
    if(NOT entries)
      continue()
    endif()
    foreach(entry IN LISTS entries)
      # Generator expressions ($<LINK_ONLY:x>, conditions): every name in them
      # that is a target counts, whatever the condition.
      string(REGEX MATCHALL "[A-Za-z0-9_.+-]+(::[A-Za-z0-9_.+-]+)*" names "${entry}")
      foreach(name IN LISTS names)
        if(TARGET ${name})
          get_target_property(aliased ${name} ALIASED_TARGET)
          if(aliased)
            set(name ${aliased})
          endif()
          list(APPEND linked ${name})
        endif()
      endforeach()
    endforeach()
  endforeach()
  list(REMOVE_DUPLICATES linked)
  set(${out} "${linked}" PARENT_SCOPE)
endfunction()

function(gl_forbid_link forbidden)
  get_target_property(aliased ${forbidden} ALIASED_TARGET)
  if(aliased)
    set(forbidden ${aliased})
  endif()
  foreach(start IN LISTS ARGN)
    set(seen ${start})
    set(queue ${start})
    set(way_${start} ${start})
    while(queue)
      list(POP_FRONT queue current)
      _gl_linked_targets(${current} linked)
      foreach(next IN LISTS linked)
        if(next IN_LIST seen)
          continue()
        endif()
        list(APPEND seen ${next})
        set(way_${next} "${way_${current}} -> ${next}")
        if(next STREQUAL forbidden)
          message(FATAL_ERROR "${start} must not link ${forbidden}, and it does: ${way_${next}}")
        endif()
        list(APPEND queue ${next})
      endforeach()
    endwhile()
  endforeach()
endfunction()
