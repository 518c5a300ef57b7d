// Support of the metafile import tests: an engine with a document open on a pixel page whose
// items and image resources the tests read, and metafiles written record by record.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include <qd/emf_writer.h>
#include <qd/qdMetafileProcessor.h>
#include "items_engine.h"

class TImportEngine : public TItemsEngine {
 public:
  using TqdCustomDocumentEngine::PlayMetafile;
  // The core's conversion, which the recording engine replaces with a log line.
  void ProcessMetafile(double AX, double AY, TMetafile* AMetafile) override {
    TqdCustomDocumentEngine::ProcessMetafile(AX, AY, AMetafile);
  }

  // A document open on an 800 x 600 pixel page without margins.
  TImportEngine() { BeginDoc(); }
  ~TImportEngine() override {
    if (GetIsDocumentStarted()) EndDoc();
  }

  std::vector<TObject*>& Resources() { return FImageResourceList; }
  TBitmap* ResourceBitmap(int32_t Index) {
    return dynamic_cast<TBitmap*>(Resources().at(static_cast<size_t>(Index)));
  }
  // The items of class T on the working page, in order.
  template <typename T>
  std::vector<T*> ItemsOf() {
    std::vector<T*> Result;
    for (TqdDocumentItem* Item : Items())
      if (auto* Typed = dynamic_cast<T*>(Item)) Result.push_back(Typed);
    return Result;
  }
};

// A metafile of the 96-dpi screen, written record by record; EMR_EOF is added by Finish.
class TEmfBuilder {
 public:
  using TPart = TEmfWriter::TPart;

  template <TEmrType T>
  TEmfBuilder& Add(const typename TEmrFixed<T>::Type& Fixed, std::initializer_list<TPart> Parts = {}) {
    FWriter.Append<T>(Fixed, Parts);
    return *this;
  }
  // A record with no parameters.
  template <TEmrType T>
  TEmfBuilder& Add() {
    FWriter.Append<T>(TEmrEmpty{});
    return *this;
  }
  std::unique_ptr<TMetafile> Finish() {
    const RECT Frame{0, 0, 200, 200};
    auto Result = std::make_unique<TMetafile>();
    Result->SetHandle(std::make_shared<const TEnhMetaFile>(FWriter.Finish(&Frame)));
    return Result;
  }

 private:
  TEmfWriter FWriter{96, u""};
};

// Point records of 16-bit points: the fixed part and the packed points.
struct TPoints16 {
  std::vector<int16_t> Coordinates;  // x0, y0, x1, y1, ...
  TEmfWriter::TPart Part() const { return {Coordinates.data(), Coordinates.size() * 2}; }
  DWORD Count() const { return static_cast<DWORD>(Coordinates.size() / 2); }
};

inline TEmrPoly16 Poly16(const TPoints16& Points) { return TEmrPoly16{RECT{}, Points.Count()}; }

// A metafile drawn on a recording canvas of Width x Height pixels.
template <typename Draw>
std::unique_ptr<TMetafile> RecordMetafile(int32_t Width, int32_t Height, Draw&& DrawOn) {
  auto Metafile = std::make_unique<TMetafile>();
  Metafile->SetWidth(Width);
  Metafile->SetHeight(Height);
  {
    TMetafileCanvas Canvas(Metafile.get(), nullptr);
    DrawOn(Canvas);
  }
  return Metafile;
}
