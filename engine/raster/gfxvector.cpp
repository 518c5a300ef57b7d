// The items of played metafiles on the page canvas: poly-polygons and poly-polylines with
// their fill rule, poly-draw figures, clip regions (in force for the items that follow until
// restored or until the metafile ends), paths filled and stroked, and direct JPEG images.
// Figure points are in figure units (a sixteenth of a page pixel).
#include <algorithm>

#include <qd/jpeg.h>
#include <qd/qdCstGfxEng.h>

// ---------------------------------------------------------------------------------------------
// Figures
// ---------------------------------------------------------------------------------------------

void TqdCustomGraphicsEngine::EncodePolyPolygon(TqdPolyPolygonItem* AObject) {
  if (FMetafileCanvas == nullptr || AObject->GetNoPoly() <= 0) return;
  const std::vector<TqdPoint>& Points = AObject->GetPointArray();
  const std::vector<int32_t>& NoPoints = AObject->GetNoPoints();
  std::vector<TPoint> Figure;
  std::vector<int> Counts;
  // Offset in the point array of the figure being read; the figures lie there one after another.
  size_t Next = 0;
  // Only whole figures that the point array holds are drawn.
  for (size_t K = 1; K < NoPoints.size(); ++K) {
    // The clamp comes before the cast because a negative count would turn into a huge unsigned
    // one: with Next at 4, -1 would wrap the sum below to 3 and pass the check.
    const size_t Count = static_cast<size_t>(std::max(NoPoints[K], 0));
    // With 6 points and figures of 4 and 3, the first is kept and the second, which would need 7,
    // ends the loop.
    if (Next + Count > Points.size()) break;
    for (size_t I = 0; I < Count; ++I) Figure.push_back(FigurePoint(Points[Next + I]));
    Counts.push_back(static_cast<int>(Count));
    Next += Count;
  }
  // Leaving has to happen before PrepareFineFigure, as a return after it would skip the matching
  // FinishFineFigure.
  if (Counts.empty()) return;
  PrepareFineFigure(AObject->GetPen(), AObject->GetBrush());
  HDC DC = FMetafileCanvas->GetHandle();
  // The rule decides what happens where figures overlap: with ALTERNATE, a square inside another
  // leaves a hole.
  SetPolyFillMode(DC, AObject->GetFillAlternate() ? ALTERNATE : WINDING);
  PolyPolygon(DC, Figure.data(), Counts.data(), static_cast<int>(Counts.size()));
  FinishFineFigure(AObject->GetBrush());
}

// The shapes go out in a single call, so that the fill rule sees them together when closed. The
// pen, and for closed shapes the brush, come from the first shape and serve them all.
void TqdCustomGraphicsEngine::EncodePolyPolyline(TqdPolyShapeItem* AObject, bool IsClosed) {
  const std::vector<TqdShapeItem*>& Shapes = AObject->GetShapes();
  if (FMetafileCanvas == nullptr || Shapes.empty()) return;
  std::vector<TPoint> Figure;
  std::vector<int> Counts;
  for (TqdShapeItem* Shape : Shapes) {
    for (const TqdPoint& P : Shape->GetPoints()) Figure.push_back(FigurePoint(P));
    Counts.push_back(Shape->GetNoPoints());
  }
  TqdShapeItem* First = Shapes.front();
  TBrush* Brush = IsClosed ? First->GetBrush() : nullptr;
  PrepareFineFigure(First->GetPen(), Brush);
  HDC DC = FMetafileCanvas->GetHandle();
  if (IsClosed) {
    SetPolyFillMode(DC, AObject->GetFillAlternate() ? ALTERNATE : WINDING);
    PolyPolygon(DC, Figure.data(), Counts.data(), static_cast<int>(Counts.size()));
  } else {
    // PolyPolyline takes unsigned counts where PolyPolygon takes signed ones, hence the copy.
    const std::vector<DWORD> LineCounts(Counts.begin(), Counts.end());
    PolyPolyline(DC, Figure.data(), LineCounts.data(), static_cast<DWORD>(LineCounts.size()));
  }
  FinishFineFigure(Brush);
}

void TqdCustomGraphicsEngine::EncodePolyDraw(TqdPolyDrawItem* AObject) {
  if (FMetafileCanvas == nullptr) return;
  // Each point is paired with the operation of the same index, so the shorter array sets the count
  // and a surplus in the other is ignored.
  const size_t Count = std::min(AObject->GetPoints().size(), AObject->GetOperations().size());
  if (Count == 0) return;
  std::vector<TPoint> Figure;
  for (size_t I = 0; I < Count; ++I) Figure.push_back(FigurePoint(AObject->GetPoints()[I]));
  PrepareFineFigure(AObject->GetPen(), nullptr);
  PolyDraw(FMetafileCanvas->GetHandle(), Figure.data(), AObject->GetOperations().data(),
           static_cast<int>(Count));
  FinishFineFigure(nullptr);
}

// ---------------------------------------------------------------------------------------------
// Clipping and paths
// ---------------------------------------------------------------------------------------------

void TqdCustomGraphicsEngine::EncodeClipRect(TqdClipItem* AObject) {
  if (FMetafileCanvas == nullptr) return;
  HDC DC = FMetafileCanvas->GetHandle();
  // The item's region replaces the clip before it, or combines with it.
  if (!AObject->GetClipped()) {
    // A null region removes the clip altogether, whatever earlier items had combined into it.
    SelectClipRgn(DC, nullptr);
    return;
  }
  // Starts empty and gathers the union of the rectangles. An item that is clipped but has no
  // rectangles keeps it empty, and copying that onto the canvas hides what is drawn next.
  HRGN Region = CreateRectRgn(0, 0, 0, 0);
  for (const TRect& R : AObject->GetRegion()) {
    // The rectangles are used as they stand, without the scaling that FigurePoint applies to
    // figure points.
    HRGN Part = CreateRectRgn(R.Left, R.Top, R.Right, R.Bottom);
    CombineRgn(Region, Region, Part, RGN_OR);
    DeleteObject(Part);
  }
  const Cardinal Mode = AObject->GetRegionMode();
  // A mode outside RGN_AND to RGN_COPY, 1 to 5, replaces the clip: 0 or 6 acts as RGN_COPY.
  ExtSelectClipRgn(DC, Region, Mode >= RGN_AND && Mode <= RGN_COPY ? static_cast<int>(Mode) : RGN_COPY);
  // GDI has selected a copy of the region, so this handle is still owned here and must be freed.
  DeleteObject(Region);
}

void TqdCustomGraphicsEngine::EncodePathItem(TqdPathItem* AObject) {
  if (FMetafileCanvas == nullptr) return;
  // An item with neither pen nor brush leaves the canvas tools alone. With only a brush, the
  // canvas's own pen is passed back, so that PrepareFigure has one to set.
  if (AObject->GetPen() != nullptr || AObject->GetBrush() != nullptr)
    PrepareFigure(AObject->GetPen() != nullptr ? AObject->GetPen() : FMetafileCanvas->GetPen(),
                  AObject->GetBrush());
  HDC DC = FMetafileCanvas->GetHandle();
  // Figures drawn between the begin and end operations are collected in the path instead of being
  // painted. GDI keeps them in device coordinates, so a path built under the figure-unit transform
  // still fits after that transform is gone.
  switch (AObject->GetPathOperation()) {
    case poBeginPath: BeginPath(DC); break;
    case poEndPath: EndPath(DC); break;
    case poCloseFigure: CloseFigure(DC); break;
    case poAbortPath: AbortPath(DC); break;
    case poFillPath:
      SetPolyFillMode(DC, AObject->GetFillAlternate() ? ALTERNATE : WINDING);
      FillPath(DC);
      break;
    case poStrokeAndFillPath:
      // Filling or stroking uses the path up, so doing both needs this one call; a fill followed
      // by a stroke would find no path left.
      SetPolyFillMode(DC, AObject->GetFillAlternate() ? ALTERNATE : WINDING);
      StrokeAndFillPath(DC);
      break;
    case poStrokePath: StrokePath(DC); break;
    case poSelectClipPath: {
      const Cardinal Mode = AObject->GetMode();
      // The path becomes part of the clip and stays in force after this item, until a later clip
      // item changes it or EncodeEOF removes it.
      SelectClipPath(DC, Mode >= RGN_AND && Mode <= RGN_COPY ? static_cast<int>(Mode) : RGN_COPY);
      break;
    }
  }
  FinishFigure(AObject->GetBrush());
}

void TqdCustomGraphicsEngine::EncodeEOF(TqdEOFItem*) {
  // A played metafile's clip and unfinished path end with it.
  if (FMetafileCanvas == nullptr) return;
  HDC DC = FMetafileCanvas->GetHandle();
  // Without these two calls, later page items would be collected into the open path or cut off by
  // the clip.
  AbortPath(DC);
  SelectClipRgn(DC, nullptr);
}

// ---------------------------------------------------------------------------------------------
// Direct JPEG images
// ---------------------------------------------------------------------------------------------

void TqdCustomGraphicsEngine::EncodeImageStream(TqdImageStream* ImgStream) {
  if (FMetafileCanvas == nullptr) return;
  TJPEGImage Image;
  TMemoryStream* Stream = ImgStream->GetStream();
  // Loading reads from the current position, which may be anywhere after earlier use of the
  // stream.
  Stream->SetPosition(0);
  try {
    Image.LoadFromStream(Stream);
  } catch (const EInvalidGraphic&) {
    return;  // bytes that are no JPEG image show nothing
  }
  const double X = ImgStream->GetX(), Y = ImgStream->GetY();
  const TqdPictureStretchMode Mode(FMetafileCanvas.get(), &Image);
  // The far edges are rounded from the sums, not from the size: X = 10.4 with width 5.4 spans 10
  // to 16, so a neighbour starting at 15.8 meets it without a gap.
  FMetafileCanvas->StretchDraw(Rect(qdRound(X), qdRound(Y), qdRound(X + ImgStream->GetWidth()),
                                    qdRound(Y + ImgStream->GetHeight())),
                               &Image);
}
