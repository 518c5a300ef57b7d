// The recording back end of the engine tests with the text, image and shape calls and their
// helpers made public, and a pixel page to record on, for the tests of what those calls
// record; and an engine that keeps the core's shape encoders and captures the bitmaps they make.
#pragma once

#include <memory>
#include <vector>

#include <qd/shapeitems.h>
#include "recording_engine.h"

class TItemsEngine : public TRecordingEngine {
 public:
  using TqdCustomDocumentEngine::AddImageAsResource;
  using TqdCustomDocumentEngine::Arc;
  using TqdCustomDocumentEngine::BeginHeader;
  using TqdCustomDocumentEngine::Chord;
  using TqdCustomDocumentEngine::ClipShapeCoordinates;
  using TqdCustomDocumentEngine::CreateImageItem;
  using TqdCustomDocumentEngine::DrawImage;
  using TqdCustomDocumentEngine::DrawJPEGDirect;
  using TqdCustomDocumentEngine::Ellipse;
  using TqdCustomDocumentEngine::EndHeader;
  using TqdCustomDocumentEngine::FreeImageResourceList;
  using TqdCustomDocumentEngine::GetGraphicResource;
  using TqdCustomDocumentEngine::GetImageAsBitmap;
  using TqdCustomDocumentEngine::Line;
  using TqdCustomDocumentEngine::Pie;
  using TqdCustomDocumentEngine::PolyBezier;
  using TqdCustomDocumentEngine::Polygon;
  using TqdCustomDocumentEngine::PolyLine;
  using TqdCustomDocumentEngine::Rectangle;
  using TqdCustomDocumentEngine::ReplacePageInfo;
  using TqdCustomDocumentEngine::ReplacePlaceHolders;
  using TqdCustomDocumentEngine::RoundRect;
  using TqdCustomDocumentEngine::TextBox;
  using TqdCustomDocumentEngine::TextOutV;
  using TqdCustomDocumentEngine::TextRect;

  // Pixel units on a custom page of Width x Height pixels with the given margins.
  explicit TItemsEngine(double Width = 800, double Height = 600, double Margin = 0) {
    SetMeasurementUnit(muPixels);
    GetPage()->SetPaperSize(Custom);
    GetPage()->SetWidth(Width);
    GetPage()->SetHeight(Height);
    GetPage()->SetLeftMargin(Margin);
    GetPage()->SetTopMargin(Margin);
    GetPage()->SetRightMargin(Margin);
    GetPage()->SetBottomMargin(Margin);
  }

  // The items of the working page, in recording order.
  TqdItemList& Items() { return GetBand(btContent)->GetDocumentItems(); }
  template <typename T>
  T* Item(size_t Index) {
    return dynamic_cast<T*>(Items().at(Index));
  }
};

// Keeps the core's default shape encoders; each bitmap they hand on is copied, with its
// position, so that tests can read its pixels.
class TShapeBitmapEngine : public TqdCustomDocumentEngine {
 public:
  TShapeBitmapEngine() : TqdCustomDocumentEngine(nullptr) {}

  using TqdCustomDocumentEngine::EncodeArc;
  using TqdCustomDocumentEngine::EncodeChord;
  using TqdCustomDocumentEngine::EncodeEllipse;
  using TqdCustomDocumentEngine::EncodeLine;
  using TqdCustomDocumentEngine::EncodePie;
  using TqdCustomDocumentEngine::EncodePolyBezier;
  using TqdCustomDocumentEngine::EncodePolyLine;
  using TqdCustomDocumentEngine::EncodePolyPolygon;
  using TqdCustomDocumentEngine::EncodePolyPolyline;
  using TqdCustomDocumentEngine::EncodeRect;
  using TqdCustomDocumentEngine::EncodeRoundRect;

  struct TShot {
    double X = 0, Y = 0;
    std::unique_ptr<TBitmap> Bitmap;
  };
  std::vector<TShot> Shots;

 protected:
  void EncodeShapeBitmap(double X, double Y, TBitmap* Bitmap) override {
    TShot Shot{X, Y, std::make_unique<TBitmap>()};
    Shot.Bitmap->Assign(Bitmap);
    Shots.push_back(std::move(Shot));
  }
};
