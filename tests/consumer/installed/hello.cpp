// The README's "engine in your program", built against the installed package: "Hello, world"
// one inch from the corner of an A4 page, written as hello1.jpg into the folder named on the
// command line.
#include <qd/qdJPEGEng.h>
#include <qd/qdVersion.h>

#include <filesystem>

static_assert(QD_VERSION_MAJOR == 0 && QD_VERSION_MINOR >= 2);

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  TqdJPEGEngine Engine(nullptr);
  Engine.GetPreferences()->SetOpenAfterCreate(false);
  Engine.SetFileName((std::filesystem::path(argv[1]) / "hello").u16string());
  Engine.BeginDoc();
  Engine.TextOut(1, 1, u"Hello, world");
  Engine.EndDoc();
  return 0;
}
