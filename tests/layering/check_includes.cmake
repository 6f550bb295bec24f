# Builds each layering probe (tests/CMakeLists.txt) and checks the outcome:
# a probe that includes a header of a library its library depends on must
# compile; one that includes a header of a library it does not depend on must
# fail because that header is not found.
#   cmake -DBINARY_DIR=build -DPROBES="name|header|pass;name|header|fail" -P check_includes.cmake
set(failures "")
foreach(probe IN LISTS PROBES)
  string(REPLACE "|" ";" parts "${probe}")
  list(GET parts 0 target)
  list(GET parts 1 header)
  list(GET parts 2 expected)
  execute_process(COMMAND ${CMAKE_COMMAND} --build ${BINARY_DIR} --target ${target}
                  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(expected STREQUAL "pass")
    if(NOT result EQUAL 0)
      string(APPEND failures "${target}: including ${header} should compile but did not:\n${output}\n")
    endif()
  elseif(result EQUAL 0)
    string(APPEND failures "${target}: including ${header} compiled, but its library does not depend on that header's library\n")
  elseif(NOT output MATCHES "${header}: No such file or directory")
    string(APPEND failures "${target}: failed for another reason than the missing ${header}:\n${output}\n")
  endif()
endforeach()
if(failures)
  message(FATAL_ERROR "${failures}")
endif()
list(LENGTH PROBES count)
message(STATUS "${count} layering probes behaved as the dependencies say")
