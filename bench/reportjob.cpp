// A report of N A4 pages written through the JPEG engine as progressive JPEG files, each page
// processed as soon as it is done (ProcessAfterEachPage): the page of reportcontent.h, with the
// photograph drawn at half its size with smoothing. bench/report.sh times it against
// reportpeer.cpp, which makes the same pages with QPainter.
//
//   qdreportjob PHOTO.jpg PAGES FOLDER      writes FOLDER/Report1.jpg .. ReportPAGES.jpg
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>

#include <qd/heap.h>
#include <qd/qdJPEGEng.h>
#include "reportcontent.h"

namespace {

void WritePage(TqdJPEGEngine& Engine, TJPEGImage* Photo, int Page) {
  using namespace qdreport;
  Engine.GetFont()->SetStyle(TFontStyles{fsBold});
  Engine.GetFont()->SetSize(TitlePoints);
  Engine.TextOut(0, 0, Title(Page));
  Engine.GetFont()->SetStyle(TFontStyles{});
  Engine.GetFont()->SetSize(TextPoints);

  Engine.DrawImage(qdRect(PhotoX, PhotoY, PhotoX + Photo->GetWidth() / 2.0, PhotoY + Photo->GetHeight() / 2.0),
                   Photo);
  for (int Line = 0; Line < TextLines; ++Line) Engine.TextOut(0, TextY + Line * LineStep, TextLine());

  Engine.BeginTable(0, TableY, TableColumns);
  for (int Row = 0; Row < TableRows; ++Row) {
    Engine.NewRow(RowHeight);
    for (int Column = 0; Column < TableColumns; ++Column) Engine.TextOut(Column, CellText(Row, Column));
  }
  Engine.EndTable();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: %s PHOTO.jpg PAGES FOLDER\n", argv[0]);
    return 2;
  }
  // As the guide advises a program that makes many pages.
  KeepFreedMemoryForReuse();
  const int Pages = std::atoi(argv[2]);
  const std::filesystem::path Folder = argv[3];
  try {
    std::filesystem::create_directories(Folder);
    TJPEGImage Photo;
    Photo.LoadFromFile(std::filesystem::path(argv[1]).u16string());

    TqdJPEGEngine Engine(nullptr);
    Engine.GetPreferences()->SetShowSetupDialog(false);
    Engine.GetPreferences()->SetOpenAfterCreate(false);
    Engine.GetPreferences()->SetProcessAfterEachPage(true);
    Engine.SetMeasurementUnit(muPixels);
    Engine.SetProgressiveEncoding(true);
    Engine.SetQuality(80);
    Engine.GetPage()->SetPaperSize(Custom);
    Engine.GetPage()->SetWidth(qdreport::PageWidth);
    Engine.GetPage()->SetHeight(qdreport::PageHeight);
    Engine.GetPage()->SetLeftMargin(qdreport::Margin);
    Engine.GetPage()->SetTopMargin(qdreport::Margin);
    Engine.GetPage()->SetRightMargin(qdreport::Margin);
    Engine.GetPage()->SetBottomMargin(qdreport::Margin);
    Engine.GetFont()->SetName(u"Arial");
    Engine.GetImageSettings()->SetStretch(true);
    Engine.GetTableSettings()->SetColumnWidth(qdreport::ColumnWidth);
    Engine.GetTableSettings()->SetInternalMargin(
        qdRect(qdreport::CellMargin, qdreport::CellMargin, qdreport::CellMargin, qdreport::CellMargin));
    Engine.SetFileName((Folder / "Report").u16string());
    Engine.BeginDoc();
    for (int Page = 1; Page <= Pages; ++Page) {
      if (Page > 1) Engine.NewPage();
      WritePage(Engine, &Photo, Page);
    }
    Engine.EndDoc();
  } catch (const std::exception& E) {
    std::fprintf(stderr, "qdreportjob: %s\n", E.what());
    return 1;
  }
  return 0;
}
