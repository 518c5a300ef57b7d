// The smallest program of the engine: one line of text on an A4 page, written as hello1.jpg in
// the folder named on the command line (the README shows its core).
//
//   hello FOLDER
#include <cstdio>
#include <exception>
#include <filesystem>

#include "qdJPEGEng.h"

int main(int argc, char** argv) {
  const std::filesystem::path Folder = argc > 1 ? argv[1] : ".";
  try {
    TqdJPEGEngine Engine(nullptr);
    Engine.GetPreferences()->SetOpenAfterCreate(false);
    Engine.SetFileName((Folder / "hello").u16string());  // hello1.jpg: A4, 794 x 1123 pixels
    Engine.BeginDoc();
    Engine.TextOut(1, 1, u"Hello, world");  // one inch from the corner of the page
    Engine.EndDoc();
  } catch (const std::exception& E) {
    std::fprintf(stderr, "hello: %s\n", E.what());
    return 1;
  }
  return 0;
}
