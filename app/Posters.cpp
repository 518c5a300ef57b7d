// The poster job, step by step: the photograph at the top left of a page of its own size, three
// lines of large text turned by 5 degrees over it, one JPEG (or PNG, or PDF) file per poster.
#include "Posters.h"

#include <memory>
#include <vector>

#include <qd/heap.h>
#include <qd/jpeg.h>
#include <qd/qdJPEGEng.h>
#include <qd/qdPDFEng.h>
#include <qd/qdPNGEng.h>
#include <qd/screen.h>

namespace {

struct TPosterText {
  double X;
  double Y;
  const char16_t* Text;
};

// What sets one poster apart: its file, its font's size and colour, and its lines.
struct TPoster {
  const char16_t* FileName;
  double FontSize;
  TColor FontColor;
  TPosterText Lines[3];
};

const TPoster Posters[2] = {
    {u"Protest1", 40, clRed, {{250, 100, u"Stop"}, {225, 200, u"Cartoon"}, {225, 300, u"Violence"}}},
    {u"Protest2", 28, clWebBlueViolet,
     {{225, 120, u"Save the"}, {230, 220, u"WHALES!"}, {165, 320, u"Collect all of them."}}},
};

// The engine of the job's format: progressive JPEG at quality 80, PNG or PDF.
std::unique_ptr<TqdCustomGraphicsEngine> MakePosterEngine(const TPosterJob& AJob) {
  if (AJob.PDF) return std::make_unique<TqdPDFEngine>(nullptr);
  if (AJob.PNG) return std::make_unique<TqdPNGEngine>(nullptr);
  auto Engine = std::make_unique<TqdJPEGEngine>(nullptr);
  Engine->SetProgressiveEncoding(true);
  Engine->SetQuality(80);
  return Engine;
}

// An engine of the job's format set up for posters on pages of the photograph's size, which
// tells it the names of the page files it writes.
std::unique_ptr<TqdCustomGraphicsEngine> MakeSetUpEngine(const TPosterJob& AJob, const TJPEGImage& APhoto,
                                                        std::vector<std::u16string>& AWritten) {
  std::unique_ptr<TqdCustomGraphicsEngine> Engine = MakePosterEngine(AJob);
  Engine->SetOnNeedFileName([&AWritten](TqdCustomDocumentEngine*, std::u16string& FileName, int32_t) {
    AWritten.push_back(FileName);
  });
  Engine->GetPreferences()->SetShowSetupDialog(AJob.ShowSetupDialog);
  Engine->GetPreferences()->SetOpenAfterCreate(AJob.OpenAfterCreate);
  Engine->SetMeasurementUnit(muPixels);
  Engine->SetPixelFormat(pf24bit);
  // The page takes width and height only for the Custom paper size.
  Engine->GetPage()->SetPaperSize(Custom);
  Engine->GetPage()->SetWidth(APhoto.GetWidth());
  Engine->GetPage()->SetHeight(APhoto.GetHeight());
  Engine->GetFont()->SetName(u"Comic Sans MS");
  return Engine;
}

// One poster: the photograph drawn into (0, 0, 640, 480) and the three lines over it. Ending a
// document resets the rotation; font name, pen and brush stay for the next poster. The memory
// warmed up for the page is handed over before the page is made.
void DrawPoster(const TPosterJob& AJob, TqdCustomGraphicsEngine& AEngine, TJPEGImage& APhoto,
                const TPoster& APoster, THeapWarmUp& AWarmUp) {
  // The engine's own extension is dropped from the name it is given: Protest11.jpg (.png).
  AEngine.SetFileName(AJob.OutputFolder + APoster.FileName + u"." + AEngine.GetFileExtension());
  AEngine.SetTextRotation(5);
  AEngine.GetFont()->SetSize(APoster.FontSize);
  AEngine.GetFont()->SetColor(APoster.FontColor);
  AEngine.BeginDoc();
  AEngine.DrawImage(qdRect(0, 0, 640, 480), &APhoto);
  for (const TPosterText& Line : APoster.Lines) AEngine.TextOut(Line.X, Line.Y, Line.Text);
  AWarmUp.Finish();
  AEngine.EndDoc();
}

// Tells the job the files an engine wrote, and forgets them.
void ReportWritten(const TPosterJob& AJob, TqdCustomGraphicsEngine& AEngine,
                   std::vector<std::u16string>& AWritten) {
  for (const std::u16string& Name : AWritten)
    if (AJob.OnFileWritten) AJob.OnFileWritten(Name + u"." + AEngine.GetFileExtension());
  AWritten.clear();
}

}  // namespace

void MakeProtestPosters(const TPosterJob& AJob) {
  // The posters hold text: fontconfig reads its configuration while the photograph is decoded.
  StartReadingFontConfiguration();
  auto Photo = std::make_unique<TJPEGImage>();
  Photo->LoadFromFile(AJob.Photo);
  // Meanwhile the memory of the first page is faulted in: its bitmap and the encoder's
  // coefficients, about 8 bytes a pixel (a PDF page has no bitmap), which taken fresh would cost
  // more than the drawing.
  THeapWarmUp WarmUp(AJob.PDF ? 0 : size_t(Photo->GetWidth()) * size_t(Photo->GetHeight()) * 8);
  // Decoded before anything is made, so that damage is known first: the part the posters show
  // (the photograph at its own size in their 640 x 480 area), which is all that drawing them
  // decodes; the posters draw these pixels (a copy of the image shares them).
  Photo->PartNeeded(Rect(0, 0, 640, 480));
  if (const int32_t Warnings = Photo->GetDecodeWarnings(); Warnings > 0) {
    const std::u16string Warning =
        u"the photograph is damaged: " + Photo->GetDecodeWarning() +
        (Warnings > 1 ? u" (" + IntToStr(Warnings) + u" warnings in all)" : u"") +
        u"; what could not be read is drawn grey";
    if (AJob.Strict) RaiseError(EInvalidGraphic(Warning));
    if (AJob.OnWarning) AJob.OnWarning(Warning);
  }

  // The names the engine forms for its page files, reported once each poster is complete.
  std::vector<std::u16string> Written;
  const std::unique_ptr<TqdCustomGraphicsEngine> Engine = MakeSetUpEngine(AJob, *Photo, Written);
  // One engine draws both in turn: a setup dialog's choices carry over to the second poster,
  // which also reuses the memory of the first (fresh memory, handed out zeroed by the kernel,
  // costs more than drawing the posters at once on two threads would save).
  for (const TPoster& Poster : Posters) {
    DrawPoster(AJob, *Engine, *Photo, Poster, WarmUp);
    ReportWritten(AJob, *Engine, Written);
  }
}
