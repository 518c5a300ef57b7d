# Configures the user's project of this folder in a fresh build folder, builds its program
# (which builds the qd libraries it links, nothing else), runs it and checks the page it wrote.
#
#   cmake -DSource=QD_SOURCE -DBuild=FOLDER -DGenerator=G -DCompiler=CXX -DCCompiler=CC
#         [-DLauncher=ccache] -DChecker=CHECKPAGES -P run_consumer.cmake
function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE Status)
  if(NOT Status EQUAL 0)
    list(JOIN ARGN " " Command)
    message(FATAL_ERROR "${Command} exited with ${Status}")
  endif()
endfunction()

file(REMOVE_RECURSE "${Build}")
set(Options -G "${Generator}" -DCMAKE_BUILD_TYPE= -DQD_SOURCE_DIR=${Source}
    -DCMAKE_CXX_COMPILER=${Compiler} -DCMAKE_C_COMPILER=${CCompiler})
if(Launcher)
  list(APPEND Options -DCMAKE_CXX_COMPILER_LAUNCHER=${Launcher} -DCMAKE_C_COMPILER_LAUNCHER=${Launcher})
endif()
run(${CMAKE_COMMAND} -S ${CMAKE_CURRENT_LIST_DIR} -B ${Build} ${Options})

set(Jobs $ENV{QD_JOBS})
if(NOT Jobs)
  set(Jobs 4)
endif()
run(${CMAKE_COMMAND} --build ${Build} --target hello -j ${Jobs})

file(MAKE_DIRECTORY ${Build}/pages)
run(${Build}/hello ${Build}/pages)
# "Hello, world" one inch (96 pixels) from the top left corner of an A4 page, white around it.
run(${Checker} ${Build}/pages hello1.jpg size=794x1123
    ink=96,96,200,115:000000 colour=0,0,794,90:FFFFFF colour=300,96,794,400:FFFFFF
    colour=0,120,794,1123:FFFFFF)
