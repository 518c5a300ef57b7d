// The poster job, step by step: the photograph at the top left of a page of its own size, three
// lines of large text turned by 5 degrees over it, one JPEG (or PNG, or PDF) file per poster.
#include "Posters.h"

#include <memory>
#include <vector>

#include <qd/jpeg.h>
#include <qd/qdJPEGEng.h>
#include <qd/qdPDFEng.h>
#include <qd/qdPNGEng.h>

namespace {

struct TPosterText {
  double X;
  double Y;
  const char16_t* Text;
};

// One poster: the photograph drawn into (0, 0, 640, 480) and the three lines over it.
void DrawPoster(TqdCustomGraphicsEngine* AEngine, TJPEGImage* APhoto, const TPosterText (&ALines)[3]) {
  AEngine->BeginDoc();
  AEngine->DrawImage(qdRect(0, 0, 640, 480), APhoto);
  for (const TPosterText& Line : ALines) AEngine->TextOut(Line.X, Line.Y, Line.Text);
  AEngine->EndDoc();
}

// The engine of the job's format: progressive JPEG at quality 80, PNG or PDF.
std::unique_ptr<TqdCustomGraphicsEngine> MakePosterEngine(const TPosterJob& AJob) {
  if (AJob.PDF) return std::make_unique<TqdPDFEngine>(nullptr);
  if (AJob.PNG) return std::make_unique<TqdPNGEngine>(nullptr);
  auto Engine = std::make_unique<TqdJPEGEngine>(nullptr);
  Engine->SetProgressiveEncoding(true);
  Engine->SetQuality(80);
  return Engine;
}

}  // namespace

void MakeProtestPosters(const TPosterJob& AJob) {
  auto Photo = std::make_unique<TJPEGImage>();
  Photo->LoadFromFile(AJob.Photo);
  // Decoded before anything is made, so that damage is known first; the posters draw these
  // pixels (a copy of the image shares them).
  Photo->DIBNeeded();
  if (const int32_t Warnings = Photo->GetDecodeWarnings(); Warnings > 0) {
    const std::u16string Warning =
        u"the photograph is damaged: " + Photo->GetDecodeWarning() +
        (Warnings > 1 ? u" (" + IntToStr(Warnings) + u" warnings in all)" : u"") +
        u"; what could not be read is drawn grey";
    if (AJob.Strict) RaiseError(EInvalidGraphic(Warning));
    if (AJob.OnWarning) AJob.OnWarning(Warning);
  }
  const std::unique_ptr<TqdCustomGraphicsEngine> Engine = MakePosterEngine(AJob);

  // The names the engine forms for its page files, reported once the poster is complete.
  std::vector<std::u16string> Written;
  Engine->SetOnNeedFileName(
      [&Written](TqdCustomDocumentEngine*, std::u16string& FileName, int32_t) {
        Written.push_back(FileName);
      });
  auto ReportWritten = [&] {
    for (const std::u16string& Name : Written)
      if (AJob.OnFileWritten) AJob.OnFileWritten(Name + u"." + Engine->GetFileExtension());
    Written.clear();
  };

  Engine->GetPreferences()->SetShowSetupDialog(AJob.ShowSetupDialog);
  Engine->GetPreferences()->SetOpenAfterCreate(AJob.OpenAfterCreate);
  Engine->SetMeasurementUnit(muPixels);
  Engine->SetPixelFormat(pf24bit);
  // The page takes width and height only for the Custom paper size.
  Engine->GetPage()->SetPaperSize(Custom);
  Engine->GetPage()->SetWidth(Photo->GetWidth());
  Engine->GetPage()->SetHeight(Photo->GetHeight());
  Engine->SetTextRotation(5);
  // The engine's own extension is dropped from the name it is given: Protest11.jpg (.png).
  const std::u16string Extension = u"." + Engine->GetFileExtension();
  Engine->SetFileName(AJob.OutputFolder + u"Protest1" + Extension);
  Engine->GetFont()->SetName(u"Comic Sans MS");
  Engine->GetFont()->SetSize(40);
  Engine->GetFont()->SetColor(clRed);
  DrawPoster(Engine.get(), Photo.get(),
             {{250, 100, u"Stop"}, {225, 200, u"Cartoon"}, {225, 300, u"Violence"}});
  ReportWritten();

  // Ending a document resets the rotation; font name, pen and brush stay.
  Engine->SetFileName(AJob.OutputFolder + u"Protest2" + Extension);
  Engine->SetTextRotation(5);
  Engine->GetFont()->SetSize(28);
  Engine->GetFont()->SetColor(clWebBlueViolet);
  DrawPoster(Engine.get(), Photo.get(),
             {{225, 120, u"Save the"}, {230, 220, u"WHALES!"}, {165, 320, u"Collect all of them."}});
  ReportWritten();
}
