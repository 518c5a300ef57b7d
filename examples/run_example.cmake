# Runs one example the way the test suite does: empties its page folder, runs the program with
# that folder as its argument, then checks the pages it wrote.
#
#   cmake -P run_example.cmake PROGRAM FOLDER CHECKER CHECK...
set(Args)
math(EXPR Last "${CMAKE_ARGC} - 1")
foreach(I RANGE 3 ${Last})
  list(APPEND Args "${CMAKE_ARGV${I}}")
endforeach()
list(POP_FRONT Args Program Folder Checker)

file(REMOVE_RECURSE "${Folder}")
file(MAKE_DIRECTORY "${Folder}")
execute_process(COMMAND "${Program}" "${Folder}" RESULT_VARIABLE Status)
if(NOT Status EQUAL 0)
  message(FATAL_ERROR "${Program} ${Folder} exited with ${Status}")
endif()
if(Args)
  execute_process(COMMAND "${Checker}" "${Folder}" ${Args} RESULT_VARIABLE Status)
  if(NOT Status EQUAL 0)
    message(FATAL_ERROR "the pages in ${Folder} are not as expected")
  endif()
endif()
