# One helper gives every target of the project the same warnings and, with QD_SANITIZE, the
# sanitizers; all of it is set on our own targets, never for a directory.
set(QD_WARNINGS -Wall -Wextra -Wno-unused-parameter -Werror=switch -Werror=return-type)
# GCC's undefined-behaviour set leaves out float-to-integer overflow (NaN or huge values from
# outside input cast to int): it is asked for by name.
set(QD_SANITIZERS -fsanitize=address,undefined,float-cast-overflow)

function(qd_configure_target target)
  target_compile_options(${target} PRIVATE ${QD_WARNINGS})
  if(QD_SANITIZE)
    target_compile_options(${target} PRIVATE ${QD_SANITIZERS}
      -fno-sanitize-recover=undefined,float-cast-overflow -fno-omit-frame-pointer)
    target_link_options(${target} PRIVATE ${QD_SANITIZERS})
  endif()
endfunction()

# The shared photographs and sample files beside the checkout, which tests use where they are
# there and skip without.
set(QD_SHARED_DIR ${PROJECT_SOURCE_DIR}/../shared)

# The variables every test runs with.
set(QD_TEST_ENVIRONMENT
  "env;QT_QPA_PLATFORM=offscreen;QD_TEST_DATA=${PROJECT_SOURCE_DIR}/tests/data;QD_SHARED=${QD_SHARED_DIR}")

# A GoogleTest binary registered with CTest, run headless from the test's own folder.
function(qd_add_test name)
  add_executable(${name} ${ARGN})
  target_link_libraries(${name} PRIVATE qdengine GTest::gtest GTest::gtest_main)
  qd_configure_target(${name})
  # The tests run through env(1), which sets their variables: gtest_discover_tests splits a
  # list-valued ENVIRONMENT property into separate properties, so that only its first variable
  # would reach the tests. The discovery runs the same command line. In CMake 3.25 neither
  # escaped semicolons (the module re-expands the list so often that only exactly eight
  # backslashes survive, an accident of its code) nor ENVIRONMENT_MODIFICATION, a list too, get
  # through; the target property made for a wrapper like this, TEST_LAUNCHER, comes in 3.29.
  set_target_properties(${name} PROPERTIES CROSSCOMPILING_EMULATOR "${QD_TEST_ENVIRONMENT}")
  gtest_discover_tests(${name}
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
    DISCOVERY_TIMEOUT 60)
endfunction()

# A GoogleTest binary registered with CTest as one test, for suites whose cases are found at
# run time (files in a folder), which discovery at build time would not see.
function(qd_add_test_binary name)
  add_executable(${name} ${ARGN})
  target_link_libraries(${name} PRIVATE qdengine GTest::gtest GTest::gtest_main)
  qd_configure_target(${name})
  add_test(NAME ${name} COMMAND ${QD_TEST_ENVIRONMENT} $<TARGET_FILE:${name}>
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
endfunction()

# A library of one subject folder (static unless BUILD_SHARED_LIBS): its public headers are under
# include/qd of the folder (the PUBLIC include folder, so that users write #include <qd/name.h>),
# its sources and private headers beside them (PRIVATE). The alias is qd::<alias>.
function(qd_add_library name alias)
  add_library(${name} ${ARGN})
  add_library(qd::${alias} ALIAS ${name})
  target_include_directories(${name}
    PUBLIC $<BUILD_INTERFACE:${CMAKE_CURRENT_SOURCE_DIR}/include>
    PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
  # The headers are C++20: programs that include them compile as C++20 too.
  target_compile_features(${name} PUBLIC cxx_std_20)
  qd_configure_target(${name})
endfunction()
