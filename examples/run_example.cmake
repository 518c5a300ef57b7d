# Runs one example the way the test suite does: empties its page folder, runs the program with
# that folder and the input files as its arguments, then checks the pages it wrote. Without one
# of its input files it says "Skipped: ...", which the test takes as skipped.
#
#   cmake [-DInput=FILE;...] [-DSwitch=--png|--pdf] -P run_example.cmake PROGRAM FOLDER CHECKER CHECK...
#
# Switch, when given, goes before the folder on the program's command line. With --pdf each
# page N of each BASE.pdf the program wrote is rendered by pdftoppm at 96 pixels per inch as
# BASEN.png, which the checks then name.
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
if(Switch STREQUAL "--pdf")
  find_program(Pdftoppm pdftoppm)
  if(NOT Pdftoppm)
    message("Skipped: pdftoppm is not there")
    return()
  endif()
  file(GLOB Documents "${Folder}/*.pdf")
  foreach(Document IN LISTS Documents)
    get_filename_component(Base "${Document}" NAME_WLE)
    execute_process(COMMAND "${Pdftoppm}" -png -r 96 "${Document}" "${Folder}/${Base}.page" RESULT_VARIABLE Status)
    if(NOT Status EQUAL 0)
      message(FATAL_ERROR "pdftoppm cannot render ${Document}")
    endif()
    # pdftoppm names the pages BASE.page-N.png, N padded to the digits of the page count.
    file(GLOB Pages "${Folder}/${Base}.page-*.png")
    foreach(Page IN LISTS Pages)
      string(REGEX REPLACE "^.*\\.page-0*([0-9]+)\\.png$" "\\1" Number "${Page}")
      file(RENAME "${Page}" "${Folder}/${Base}${Number}.png")
    endforeach()
  endforeach()
endif()
if(Args)
  execute_process(COMMAND "${Checker}" "${Folder}" ${Args} RESULT_VARIABLE Status)
  if(NOT Status EQUAL 0)
    message(FATAL_ERROR "the pages in ${Folder} are not as expected")
  endif()
endif()
