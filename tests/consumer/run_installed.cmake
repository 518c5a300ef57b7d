# Installs qd's build folder into a fresh prefix and builds the user's project of installed/
# against it, once with find_package and once with pkg-config, runs the hello program of each
# and checks its page; the installed tools must start from the prefix.
#
#   cmake -DQdBuild=QD_BUILD -DPrefix=FOLDER -DBuild=FOLDER -DLibDir=lib -DGenerator=G
#         -DCompiler=CXX -DCCompiler=CC [-DLauncher=ccache] [-DFlags=COMPILER_AND_LINKER_FLAGS]
#         -DChecker=CHECKPAGES -P run_installed.cmake
include(${CMAKE_CURRENT_LIST_DIR}/consumer.cmake)

file(REMOVE_RECURSE "${Prefix}" "${Build}")
execute_process(COMMAND ${CMAKE_COMMAND} --install ${QdBuild} --prefix ${Prefix}
  OUTPUT_QUIET RESULT_VARIABLE Status)
if(NOT Status EQUAL 0)
  message(FATAL_ERROR "cmake --install ${QdBuild} exited with ${Status}")
endif()

foreach(Tool qdposter qdrender)
  run(${Prefix}/bin/${Tool} --version)
endforeach()
# The installed qdposter finds its setup module in the prefix: on a virtual display, --setup
# loads it (which makes the widget application) before the job fails on the missing photograph.
find_program(XvfbRun xvfb-run)
if(XvfbRun)
  execute_process(COMMAND ${XvfbRun} -a env -u QT_QPA_PLATFORM ${Prefix}/bin/qdposter --setup
      --photo ${Build}/missing.jpg
    OUTPUT_VARIABLE Out ERROR_VARIABLE Err RESULT_VARIABLE Status)
  if(NOT Status EQUAL 1 OR Err MATCHES "could not be loaded" OR NOT Err MATCHES "missing\\.jpg")
    message(FATAL_ERROR "qdposter --setup from the prefix exited with ${Status}: ${Err}")
  endif()
else()
  message(STATUS "xvfb-run is not installed: the installed setup module is not tried")
endif()

# find_package(qd) through CMAKE_PREFIX_PATH.
consumer_options(Options)
run(${CMAKE_COMMAND} -S ${CMAKE_CURRENT_LIST_DIR}/installed -B ${Build}/cmake ${Options}
    -DCMAKE_PREFIX_PATH=${Prefix} "-DCMAKE_CXX_FLAGS=${Flags}" "-DCMAKE_EXE_LINKER_FLAGS=${Flags}")
build_jobs(Jobs)
run(${CMAKE_COMMAND} --build ${Build}/cmake -j ${Jobs})
check_hello(${Build}/cmake/hello ${Build}/cmake/pages)
run(${Build}/cmake/dialogs)

# pkg-config, with the compiler called directly as a Makefile would.
set(ENV{PKG_CONFIG_PATH} ${Prefix}/${LibDir}/pkgconfig)
execute_process(COMMAND pkg-config --cflags --libs qd OUTPUT_VARIABLE PkgConfig
  OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE Status)
if(NOT Status EQUAL 0)
  message(FATAL_ERROR "pkg-config --cflags --libs qd exited with ${Status}")
endif()
separate_arguments(PkgConfig UNIX_COMMAND "${PkgConfig}")
separate_arguments(Flags UNIX_COMMAND "${Flags}")
run(${Launcher} ${Compiler} -std=c++20 ${Flags} ${CMAKE_CURRENT_LIST_DIR}/installed/hello.cpp
    -o ${Build}/hello-pkg-config ${PkgConfig} -Wl,-rpath,${Prefix}/${LibDir})
check_hello(${Build}/hello-pkg-config ${Build}/pkg-config-pages)
