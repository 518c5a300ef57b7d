# Configures the user's project of this folder in a fresh build folder, builds its programs
# (which build the qd libraries they link, nothing else) and the check of qd's header names,
# looks into the include folders qd gives the user, runs the programs and checks their pages.
#
#   cmake -DSource=QD_SOURCE -DBuild=FOLDER -DGenerator=G -DCompiler=CXX -DCCompiler=CC
#         [-DLauncher=ccache] -DChecker=CHECKPAGES -P run_consumer.cmake
include(${CMAKE_CURRENT_LIST_DIR}/consumer.cmake)

file(REMOVE_RECURSE "${Build}")
consumer_options(Options)
run(${CMAKE_COMMAND} -S ${CMAKE_CURRENT_LIST_DIR} -B ${Build} ${Options} -DQD_SOURCE_DIR=${Source})
build_jobs(Jobs)
run(${CMAKE_COMMAND} --build ${Build} --target hello userpage plainnames -j ${Jobs})

# Every include folder of qd's that a user gets holds qd/ and nothing else, as an installed one
# would.
file(READ ${Build}/includedirs.txt Directories)
list(REMOVE_DUPLICATES Directories)
set(Ours 0)
foreach(Directory IN LISTS Directories)
  cmake_path(IS_PREFIX Source "${Directory}" FromSource)
  cmake_path(IS_PREFIX Build "${Directory}" FromBuild)
  if(FromSource OR FromBuild)
    math(EXPR Ours "${Ours} + 1")
    file(GLOB Entries RELATIVE "${Directory}" "${Directory}/*")
    if(NOT Entries STREQUAL "qd")
      message(FATAL_ERROR "the include folder ${Directory} holds ${Entries}, not only qd/")
    endif()
  endif()
endforeach()
if(Ours EQUAL 0)
  message(FATAL_ERROR "no include folder of qd's found among ${Directories}")
endif()

check_hello(${Build}/hello ${Build}/pages)
# The user's page, named by the user's types.h: a black box from (20, 30) to (120, 70) on white.
run(${Build}/userpage ${Build}/pages)
run(${Checker} ${Build}/pages user1.jpg size=200x100 colour=25,35,115,65:000000
    colour=0,0,200,25:FFFFFF colour=0,75,200,100:FFFFFF colour=125,0,200,100:FFFFFF)
