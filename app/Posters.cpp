// The poster job, step by step: the photograph at the top left of a page of its own size, three
// lines of large text turned by 5 degrees over it, one JPEG (or PNG, or PDF) file per poster.
#include "Posters.h"

#include <exception>
#include <future>
#include <memory>
#include <system_error>
#include <vector>

#include <qd/jpeg.h>
#include <qd/qdJPEGEng.h>
#include <qd/qdPDFEng.h>
#include <qd/qdPNGEng.h>
#include <qd/parallel.h>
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
// document resets the rotation; font name, pen and brush stay for the next poster.
void DrawPoster(const TPosterJob& AJob, TqdCustomGraphicsEngine& AEngine, TJPEGImage& APhoto,
                const TPoster& APoster) {
  // The engine's own extension is dropped from the name it is given: Protest11.jpg (.png).
  AEngine.SetFileName(AJob.OutputFolder + APoster.FileName + u"." + AEngine.GetFileExtension());
  AEngine.SetTextRotation(5);
  AEngine.GetFont()->SetSize(APoster.FontSize);
  AEngine.GetFont()->SetColor(APoster.FontColor);
  AEngine.BeginDoc();
  AEngine.DrawImage(qdRect(0, 0, 640, 480), &APhoto);
  for (const TPosterText& Line : APoster.Lines) AEngine.TextOut(Line.X, Line.Y, Line.Text);
  AEngine.EndDoc();
}

// Tells the job the files an engine wrote, and forgets them.
void ReportWritten(const TPosterJob& AJob, TqdCustomGraphicsEngine& AEngine,
                   std::vector<std::u16string>& AWritten) {
  for (const std::u16string& Name : AWritten)
    if (AJob.OnFileWritten) AJob.OnFileWritten(Name + u"." + AEngine.GetFileExtension());
  AWritten.clear();
}

// The second poster drawn on a thread of its own while the caller draws the first; empty when no
// thread could start.
std::future<void> DrawInBackground(const TPosterJob& AJob, TqdCustomGraphicsEngine& AEngine,
                                   TJPEGImage& APhoto, const TPoster& APoster) {
  try {
    return std::async(std::launch::async, [&] { DrawPoster(AJob, AEngine, APhoto, APoster); });
  } catch (const std::system_error&) {
    return {};
  }
}

}  // namespace

void MakeProtestPosters(const TPosterJob& AJob) {
  // The posters hold text: fontconfig reads its configuration while the photograph is decoded.
  StartReadingFontConfiguration();
  auto Photo = std::make_unique<TJPEGImage>();
  Photo->LoadFromFile(AJob.Photo);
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

  // The names each engine forms for its page files, reported once its poster is complete.
  std::vector<std::u16string> Written, SecondWritten;
  const std::unique_ptr<TqdCustomGraphicsEngine> Engine = MakeSetUpEngine(AJob, *Photo, Written);
  // Small posters, independent documents, are drawn at once by two engines, each with its own
  // copy of the photograph (sharing its pixels): the encoding of a small page keeps only a few
  // cores busy. One engine draws both in turn when a setup dialog's choices carry over to the
  // second poster, when a viewer is opened (from the caller's thread), in a process held to one
  // thread, and for large pages, whose encoding already spreads over the cores and whose memory
  // the second poster then reuses instead of taking as much again.
  constexpr int64_t LargestPageDrawnAlongside = 1024 * 1024;
  const bool Alongside = !AJob.ShowSetupDialog && !AJob.OpenAfterCreate && ParallelThreadCount() > 1 &&
                         int64_t(Photo->GetWidth()) * Photo->GetHeight() <= LargestPageDrawnAlongside;
  std::unique_ptr<TqdCustomGraphicsEngine> SecondEngine;
  auto SecondPhoto = std::make_unique<TJPEGImage>();
  std::future<void> Second;
  if (Alongside) {
    SecondPhoto->Assign(Photo.get());
    SecondEngine = MakeSetUpEngine(AJob, *SecondPhoto, SecondWritten);
    Second = DrawInBackground(AJob, *SecondEngine, *SecondPhoto, Posters[1]);
  }
  try {
    DrawPoster(AJob, *Engine, *Photo, Posters[0]);
  } catch (...) {
    // The first poster's failure is raised; a second poster written meanwhile is still told.
    if (Second.valid()) {
      try {
        Second.get();
        ReportWritten(AJob, *SecondEngine, SecondWritten);
      } catch (...) {
      }
    }
    throw;
  }
  ReportWritten(AJob, *Engine, Written);
  if (Second.valid()) {
    Second.get();
    ReportWritten(AJob, *SecondEngine, SecondWritten);
  } else {
    DrawPoster(AJob, *Engine, *Photo, Posters[1]);
    ReportWritten(AJob, *Engine, Written);
  }
}
