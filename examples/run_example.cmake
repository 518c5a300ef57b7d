# Runs one example the way the test suite does: empties its page folder, runs the program with
# that folder and the input files as its arguments, then checks the pages it wrote. Without one
# of its input files it says "Skipped: ...", which the test takes as skipped.
#
#   cmake [-DInput=FILE;...] [-DSwitch=--png] -P run_example.cmake PROGRAM FOLDER CHECKER CHECK...
#
# Switch, when given, goes before the folder on the program's command line.
foreach(File IN LISTS Input)
  if(NOT EXISTS "${File}")
    message("Skipped: ${File} is not there")
    return()
  endif()
endforeach()

# The arguments after the script's name.
set(Args)
set(First 0)
math(EXPR Last "${CMAKE_ARGC} - 1")
foreach(I RANGE 1 ${Last})
  if(First GREATER 0 AND I GREATER_EQUAL First)
    list(APPEND Args "${CMAKE_ARGV${I}}")
  elseif(CMAKE_ARGV${I} STREQUAL "-P")
    math(EXPR First "${I} + 2")
  endif()
endforeach()
list(POP_FRONT Args Program Folder Checker)

file(REMOVE_RECURSE "${Folder}")
file(MAKE_DIRECTORY "${Folder}")
execute_process(COMMAND "${Program}" ${Switch} "${Folder}" ${Input} RESULT_VARIABLE Status)
if(NOT Status EQUAL 0)
  message(FATAL_ERROR "${Program} ${Folder} exited with ${Status}")
endif()
if(Args)
  execute_process(COMMAND "${Checker}" "${Folder}" ${Args} RESULT_VARIABLE Status)
  if(NOT Status EQUAL 0)
    message(FATAL_ERROR "the pages in ${Folder} are not as expected")
  endif()
endif()
