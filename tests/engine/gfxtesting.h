// A graphics engine for tests: each processed page's metafile is played into a 24-bit bitmap
// and kept, so what the page shows can be read without JPEG loss. Items can be put on the page
// directly, and the protected encoders are reachable.
#pragma once

#include <QImage>
#include <functional>
#include <memory>
#include <vector>

#include <qd/qdCstGfxEng.h>

// Gives Engine a Custom page of Width x Height pixels, no setup dialog and no viewer.
inline void SetUpPixelPage(TqdCustomGraphicsEngine& Engine, double Width, double Height) {
  Engine.GetPreferences()->SetShowSetupDialog(false);
  Engine.GetPreferences()->SetOpenAfterCreate(false);
  Engine.SetMeasurementUnit(muPixels);
  Engine.GetPage()->SetPaperSize(Custom);
  Engine.GetPage()->SetWidth(Width);
  Engine.GetPage()->SetHeight(Height);
}

// A document of Pages pages, written as the engine is set up.
inline void WritePages(TqdCustomGraphicsEngine* Engine, int Pages) {
  Engine->BeginDoc();
  for (int I = 1; I < Pages; ++I) Engine->NewPage();
  Engine->EndDoc();
}

// Margins of the page, in the engine's measurement unit.
inline void SetMargins(TqdCustomGraphicsEngine& Engine, double Left, double Top, double Right, double Bottom) {
  Engine.GetPage()->SetLeftMargin(Left);
  Engine.GetPage()->SetTopMargin(Top);
  Engine.GetPage()->SetRightMargin(Right);
  Engine.GetPage()->SetBottomMargin(Bottom);
}

class TCapturingEngine : public TqdCustomGraphicsEngine {
 public:
  // A document of Width x Height pixels on a Custom page, no dialog, nothing opened.
  TCapturingEngine(double Width, double Height) : TqdCustomGraphicsEngine(nullptr) {
    SetUpPixelPage(*this, Width, Height);
  }

  using TqdCustomDocumentEngine::AddDocumentItem;
  using TqdCustomDocumentEngine::AddImageAsResource;
  using TqdCustomGraphicsEngine::EncodeRect;
  using TqdCustomGraphicsEngine::EncodeLine;
  using TqdCustomGraphicsEngine::GetPageCanvas;

  // One document holding what Fill puts on its only page; returns that page's picture.
  template <typename F>
  QImage Render(F&& Fill) {
    BeginDoc();
    Fill();
    EndDoc();
    return Pages.empty() ? QImage() : Pages.back();
  }

  std::vector<QImage> Pages;
  // Page pixels to picture pixels: each page is played onto a bitmap Zoom times its size.
  int Zoom = 1;
  // Called on the open page canvas after the page's items, before it is closed.
  std::function<void(TqdCustomGraphicsEngine*)> OnPageItemsDone;

 protected:
  void EndPage() override {
    if (OnPageItemsDone) OnPageItemsDone(this);
    TqdCustomGraphicsEngine::EndPage();
    TMetafile* Page = GetPageMetafile();
    TBitmap Bitmap;
    Bitmap.SetPixelFormat(pf24bit);
    Bitmap.SetSize(Page->GetWidth() * Zoom, Page->GetHeight() * Zoom);
    Bitmap.GetCanvas()->StretchDraw(Rect(0, 0, Page->GetWidth() * Zoom, Page->GetHeight() * Zoom), Page);
    Pages.push_back(Bitmap.Image().copy());
  }
};

// A bitmap of W x H in one colour.
inline std::unique_ptr<TBitmap> Plain(int W, int H, TColor Colour) {
  auto Bitmap = std::make_unique<TBitmap>(W, H);
  Bitmap->SetPixelFormat(pf24bit);
  Bitmap->GetCanvas()->GetBrush()->SetColor(Colour);
  Bitmap->GetCanvas()->FillRect(Rect(0, 0, W, H));
  return Bitmap;
}
