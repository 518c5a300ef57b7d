// The smallest program of the engine: one line of text on an A4 page, written as hello1.jpg in
// the folder named on the command line (the README shows its core); with --png as hello1.png.
//
//   hello [--png | --pdf] FOLDER
#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>

#include <qd/qdJPEGEng.h>
#include <qd/qdPDFEng.h>
#include <qd/qdPNGEng.h>

// TEngine: TqdJPEGEngine writes JPEG pages, TqdPNGEngine the same pages as PNG files,
// TqdPDFEngine all of them as one PDF file.
template <typename TEngine>
void WriteHello(const std::filesystem::path& Folder) {
  TEngine Engine(nullptr);
  Engine.GetPreferences()->SetOpenAfterCreate(false);
  Engine.SetFileName((Folder / "hello").u16string());  // hello1.jpg: A4, 794 x 1123 pixels
  Engine.BeginDoc();
  Engine.TextOut(1, 1, u"Hello, world");  // one inch from the corner of the page
  Engine.EndDoc();
}

int main(int argc, char** argv) {
  // --png before the folder: the same pages as PNG files; --pdf: as one PDF file.
  const bool PNG = argc > 1 && std::string(argv[1]) == "--png";
  const bool PDF = argc > 1 && std::string(argv[1]) == "--pdf";
  if (PNG || PDF) {
    --argc;
    ++argv;
  }
  const std::filesystem::path Folder = argc > 1 ? argv[1] : ".";
  try {
    PDF   ? WriteHello<TqdPDFEngine>(Folder)
    : PNG ? WriteHello<TqdPNGEngine>(Folder) : WriteHello<TqdJPEGEngine>(Folder);
  } catch (const std::exception& E) {
    std::fprintf(stderr, "hello: %s\n", E.what());
    return 1;
  }
  return 0;
}
