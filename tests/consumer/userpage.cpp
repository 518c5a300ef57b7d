// A user's program with a types.h of its own beside qd: its "types.h" is the user's (the page
// is named from it), and qd's headers come in as <qd/...> only. Writes user1.jpg into the folder
// named on its command line: a 200 x 100 page with a black box from (20, 30) to (120, 70).
//
//   userpage FOLDER
#include <cstdio>
#include <exception>
#include <filesystem>

#include <qd/qdJPEGEng.h>
#include "types.h"

int main(int argc, char** argv) {
  const std::filesystem::path Folder = argc > 1 ? argv[1] : ".";
  try {
    TqdJPEGEngine Engine(nullptr);
    Engine.GetPreferences()->SetOpenAfterCreate(false);
    Engine.SetMeasurementUnit(muPixels);
    Engine.GetPage()->SetPaperSize(Custom);
    Engine.GetPage()->SetWidth(200);
    Engine.GetPage()->SetHeight(100);
    Engine.SetFileName((Folder / UserPageName).u16string());
    Engine.BeginDoc();
    Engine.GetBrush()->SetColor(clBlack);
    Engine.Rectangle(20, 30, 120, 70, true);
    Engine.EndDoc();
  } catch (const std::exception& E) {
    std::fprintf(stderr, "userpage: %s\n", E.what());
    return 1;
  }
  return 0;
}
