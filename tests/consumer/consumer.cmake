# What the consumer scripts share: running a step, and the look at the README's hello page.

# Runs the command; a failure stops the script with the command line.
function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE Status)
  if(NOT Status EQUAL 0)
    list(JOIN ARGN " " Command)
    message(FATAL_ERROR "${Command} exited with ${Status}")
  endif()
endfunction()

# The options that configure a consumer project with qd's compilers (and launcher).
function(consumer_options Variable)
  set(Options -G "${Generator}" -DCMAKE_BUILD_TYPE= -DCMAKE_CXX_COMPILER=${Compiler}
      -DCMAKE_C_COMPILER=${CCompiler})
  if(Launcher)
    list(APPEND Options -DCMAKE_CXX_COMPILER_LAUNCHER=${Launcher} -DCMAKE_C_COMPILER_LAUNCHER=${Launcher})
  endif()
  set(${Variable} ${Options} PARENT_SCOPE)
endfunction()

function(build_jobs Variable)
  set(Jobs $ENV{QD_JOBS})
  if(NOT Jobs)
    set(Jobs 4)
  endif()
  set(${Variable} ${Jobs} PARENT_SCOPE)
endfunction()

# Runs the hello program into a fresh folder and checks its page: "Hello, world" one inch
# (96 pixels) from the top left corner of an A4 page, white around it.
function(check_hello Program Folder)
  file(REMOVE_RECURSE ${Folder})
  file(MAKE_DIRECTORY ${Folder})
  run(${Program} ${Folder})
  run(${Checker} ${Folder} hello1.jpg size=794x1123
      ink=96,96,200,115:000000 colour=0,0,794,90:FFFFFF colour=300,96,794,400:FFFFFF
      colour=0,120,794,1123:FFFFFF)
endfunction()
