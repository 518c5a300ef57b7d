# Configures the user's project of this folder in a fresh build folder, builds its program
# (which builds the qd libraries it links, nothing else), runs it and checks the page it wrote.
#
#   cmake -DSource=QD_SOURCE -DBuild=FOLDER -DGenerator=G -DCompiler=CXX -DCCompiler=CC
#         [-DLauncher=ccache] -DChecker=CHECKPAGES -P run_consumer.cmake
include(${CMAKE_CURRENT_LIST_DIR}/consumer.cmake)

file(REMOVE_RECURSE "${Build}")
consumer_options(Options)
run(${CMAKE_COMMAND} -S ${CMAKE_CURRENT_LIST_DIR} -B ${Build} ${Options} -DQD_SOURCE_DIR=${Source})
build_jobs(Jobs)
run(${CMAKE_COMMAND} --build ${Build} --target hello -j ${Jobs})
check_hello(${Build}/hello ${Build}/pages)
