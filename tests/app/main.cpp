// The program's tests run inside the program's own application object, made before anything
// else can make a plain Qt application.
#include <gtest/gtest.h>

#include "Forms.h"

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  TApplication App(argc, argv);
  return RUN_ALL_TESTS();
}
