// Text output of the raster device context: glyphs placed with the same whole-pixel advances
// that measurement reports, aligned to the reference point, turned by the font's escapement,
// over an optional opaque rectangle and text-cell background, clipped, underlined and struck
// out, through the context's whole logical-to-device mapping; inside a path bracket the glyph
// outlines and bars join the path instead.
#include <QGlyphRun>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <climits>
#include <cmath>
#include <vector>

#include <qd/fonts.h>
#include <qd/qtconvert.h>
#include <qd/rasterdc.h>

namespace {

// ---------------------------------------------------------------------------------------------
// Reading order
// ---------------------------------------------------------------------------------------------

bool IsRightToLeft(char32_t C) {
  return (C >= 0x0590 && C <= 0x08FF) || (C >= 0xFB1D && C <= 0xFDFF) ||
         (C >= 0xFE70 && C <= 0xFEFF) || (C >= 0x10800 && C <= 0x10FFF) ||
         (C >= 0x1E800 && C <= 0x1EFFF);
}

// One character of the text: its first code unit and how many units it takes.
struct TCluster {
  int Start;
  int Length;
  int Level = 0;  // embedding level: odd levels run right to left
};

std::vector<TCluster> ClustersOf(const char16_t* Text, int Count) {
  std::vector<TCluster> Clusters;
  for (int I = 0; I < Count; ++I) {
    const bool Pair = QChar::isHighSurrogate(Text[I]) && I + 1 < Count &&
                      QChar::isLowSurrogate(Text[I + 1]);
    Clusters.push_back({I, Pair ? 2 : 1});
    if (Pair) ++I;
  }
  return Clusters;
}

char32_t CodePointOf(const char16_t* Text, const TCluster& C) {
  return C.Length == 2 ? QChar::surrogateToUcs4(Text[C.Start], Text[C.Start + 1])
                       : Text[C.Start];
}

// The characters in the order they stand on the line. Right-to-left letters run right to
// left; letters and digits of other scripts keep their order; blanks and punctuation take the
// direction of their neighbours when both agree and the paragraph's direction otherwise. With
// no right-to-left letter and left-to-right reading, the order is the stored one.
std::vector<TCluster> VisualOrder(const char16_t* Text, int Count, bool RightToLeftReading) {
  std::vector<TCluster> Clusters = ClustersOf(Text, Count);
  enum TClass { clLeft, clRight, clNeutral };
  std::vector<TClass> Classes;
  bool AnyRight = false;
  for (const TCluster& C : Clusters) {
    const char32_t Code = CodePointOf(Text, C);
    const TClass Class = IsRightToLeft(Code)               ? clRight
                         : QChar::isLetterOrNumber(Code)   ? clLeft
                                                           : clNeutral;
    AnyRight = AnyRight || Class == clRight;
    Classes.push_back(Class);
  }
  if (!AnyRight && !RightToLeftReading) return Clusters;

  const TClass Base = RightToLeftReading ? clRight : clLeft;
  const size_t N = Clusters.size();
  for (size_t I = 0; I < N;) {
    if (Classes[I] != clNeutral) {
      ++I;
      continue;
    }
    size_t End = I;
    while (End < N && Classes[End] == clNeutral) ++End;
    const TClass Before = I > 0 ? Classes[I - 1] : Base;
    const TClass After = End < N ? Classes[End] : Base;
    for (size_t J = I; J < End; ++J) Classes[J] = Before == After ? Before : Base;
    I = End;
  }
  for (size_t I = 0; I < N; ++I)
    Clusters[I].Level = Base == clRight ? (Classes[I] == clRight ? 1 : 2)
                                        : (Classes[I] == clRight ? 1 : 0);
  // From the highest level down to the lowest odd one, reverse every run at that level or above.
  for (int Level = 2; Level >= 1; --Level) {
    for (size_t I = 0; I < N;) {
      if (Clusters[I].Level < Level) {
        ++I;
        continue;
      }
      size_t End = I;
      while (End < N && Clusters[End].Level >= Level) ++End;
      std::reverse(Clusters.begin() + static_cast<std::ptrdiff_t>(I),
                   Clusters.begin() + static_cast<std::ptrdiff_t>(End));
      I = End;
    }
  }
  return Clusters;
}

// ---------------------------------------------------------------------------------------------
// Layout in glyph space
// ---------------------------------------------------------------------------------------------

// The text laid out along its baseline in glyph space (device pixels of the font, x along the
// text, y down, origin on the baseline at the reference point once aligned).
struct TTextLayout {
  QVector<quint32> Glyphs;
  QVector<int> Faces;  // the face of each glyph, as TResolvedFont::RawFont numbers them
  QVector<QPointF> Positions;
  double Width = 0;  // advance from the start to the end of the text
  QPointF EndAdvance;  // where the pen stands after the text, relative to its start
};

TTextLayout LayOut(const TResolvedFont& Font, const char16_t* Text, int Count, UINT Options,
                   const int* Dx, double Scale, int CharExtra, bool RightToLeftReading) {
  TTextLayout Layout;
  const bool GlyphIndexes = (Options & ETO_GLYPH_INDEX) != 0;
  const bool Pairs = (Options & ETO_PDY) != 0;
  std::vector<TResolvedFont::TGlyph> Glyphs;
  std::vector<TCluster> Order;
  if (GlyphIndexes) {
    for (int I = 0; I < Count; ++I) {
      Glyphs.push_back({Text[I], Font.GlyphAdvance(Text[I]), true});
      Order.push_back({I, 1});
    }
  } else {
    Glyphs = Font.Glyphs(Text, Count);
    Order = VisualOrder(Text, Count, RightToLeftReading);
  }
  // The advance of each code unit: the caller's (logical units; with pairs, the second value
  // moves the pen up), else the font's plus the context's character spacing.
  const auto AdvanceOf = [&](int Unit) {
    if (Dx == nullptr) return QPointF(Glyphs[Unit].Advance + CharExtra * Scale, 0);
    if (Pairs) return QPointF(Dx[2 * Unit] * Scale, -Dx[2 * Unit + 1] * Scale);
    return QPointF(Dx[Unit] * Scale, 0);
  };
  QPointF Pen;
  for (const TCluster& C : Order) {
    quint32 Index = Glyphs[C.Start].Index;
    int Face = Glyphs[C.Start].Face;
    if (!GlyphIndexes && (C.Level & 1)) {
      // Brackets and similar pairs face the other way in right-to-left runs.
      const char32_t Code = CodePointOf(Text, C);
      const char32_t Mirrored = QChar::mirroredChar(Code);
      if (Mirrored != Code) {
        const char16_t Unit = static_cast<char16_t>(Mirrored);
        if (Mirrored <= 0xFFFF) {
          const TResolvedFont::TGlyph MirroredGlyph = Font.Glyphs(&Unit, 1)[0];
          Index = MirroredGlyph.Index;
          Face = MirroredGlyph.Face;
        }
      }
    }
    Layout.Glyphs.push_back(Index);
    Layout.Faces.push_back(Face);
    Layout.Positions.push_back(Pen);
    for (int U = C.Start; U < C.Start + C.Length; ++U) Pen += AdvanceOf(U);
  }
  Layout.EndAdvance = Pen;
  Layout.Width = Pen.x();
  return Layout;
}

// The offset from the reference point to the start of the baseline, by the alignment flags.
QPointF AlignmentOffset(UINT Align, const TResolvedFont& Font, double Width) {
  double X = 0;
  if ((Align & TA_CENTER) == TA_CENTER)
    X = -Width / 2;
  else if (Align & TA_RIGHT)
    X = -Width;
  double Y = 0;
  if ((Align & TA_BASELINE) == TA_BASELINE)
    Y = 0;
  else if (Align & TA_BOTTOM)
    Y = -Font.RoundedDescent();
  else
    Y = Font.RoundedAscent();
  return QPointF(X, Y);
}

// Glyph space to logical vectors: the baseline turned by the escapement in logical space
// (counterclockwise as the text mode shows it), so that a mapping that mirrors one axis
// mirrors the angle too, and scaled to logical units. Under such a mapping the glyphs' up
// direction is flipped first, so that text stays readable.
QTransform GlyphToLogical(const TResolvedFont& Font, const QTransform& LogicalToDevice,
                          double Scale) {
  QTransform T;
  if (LogicalToDevice.determinant() < 0) T = QTransform::fromScale(1, -1);
  QTransform Turn;
  Turn.rotate(-Font.Log().lfEscapement / 10.0);
  return T * Turn * QTransform::fromScale(1 / Scale, 1 / Scale);
}

QTransform LinearPart(const QTransform& T) {
  return QTransform(T.m11(), T.m12(), T.m21(), T.m22(), 0, 0);
}

QRectF NormalizedRect(const RECT& R) {
  return QRectF(QPointF(std::min(R.Left, R.Right), std::min(R.Top, R.Bottom)),
                QPointF(std::max(R.Left, R.Right), std::max(R.Top, R.Bottom)));
}

// True when T maps the axes onto the axes, turned by quarter turns or not: glyph edges then
// fall on whole pixels without antialiasing.
bool KeepsAxes(const QTransform& T) {
  return (T.m12() == 0 && T.m21() == 0) || (T.m11() == 0 && T.m22() == 0);
}

// Whether glyph outlines drawn through OutlineToDevice have a size the glyph rasteriser can
// draw: the em square, on the device, at least half a pixel across in its narrowest direction
// and at most 8192 pixels in its widest. It fails (and Qt then reads a null bitmap) or takes
// minutes beyond that, and hostile mappings reach any size and any shear: an em whose two axes
// are each hundreds of pixels long can still be squeezed into a sliver a fraction of a pixel
// thick. The widest and narrowest extents are the singular values of the em's linear map.
bool DrawableGlyphs(const TResolvedFont& Font, const QTransform& OutlineToDevice) {
  const QTransform L = LinearPart(OutlineToDevice);
  const double Em = Font.EmHeight();
  const double A = L.m11() * Em, B = L.m21() * Em, C = L.m12() * Em, D = L.m22() * Em;
  const double Sum = A * A + B * B + C * C + D * D, Determinant = std::abs(A * D - B * C);
  const double Root = std::sqrt(std::max(Sum * Sum - 4 * Determinant * Determinant, 0.0));
  const double Widest = std::sqrt((Sum + Root) / 2);
  const double Narrowest = Widest > 0 ? Determinant / Widest : 0;
  constexpr double Smallest = 0.5, Largest = 8192;
  return std::isfinite(Widest) && std::isfinite(Narrowest) && Narrowest >= Smallest && Widest <= Largest;
}

// The underline and strike-out bars of the font, in glyph space, for text Width long.
std::vector<QRectF> TextBars(const TResolvedFont& Font, double Width) {
  std::vector<QRectF> Bars;
  if (Font.Log().lfUnderline) Bars.emplace_back(0, Font.UnderlineTop(), Width, Font.UnderlineThickness());
  if (Font.Log().lfStrikeOut) Bars.emplace_back(0, Font.StrikeOutTop(), Width, Font.StrikeOutThickness());
  return Bars;
}

// Laid-out text placed on the device: the cell and the bars go through GlyphToDevice, the
// glyph outlines, stretched by the font's width, through OutlineToDevice at Positions (given
// before the stretch).
struct TPlacedText {
  const TResolvedFont& Font;
  const TTextLayout& Layout;
  QVector<QPointF> Positions;
  QTransform GlyphToDevice;
  QTransform OutlineToDevice;
};

// The outline of the text in device coordinates that name pixels (pixel X at X, where Qt puts
// its centre at X + 0.5): its glyphs and its bars.
QPainterPath TextOutline(const TPlacedText& T) {
  const QTransform ToPixels = QTransform::fromTranslate(-0.5, -0.5);
  QPainterPath Glyphs;
  for (qsizetype I = 0; I < T.Layout.Glyphs.size(); ++I)
    Glyphs.addPath(T.Font.RawFont(T.Layout.Faces[I])
                       .pathForGlyph(T.Layout.Glyphs[I])
                       .translated(T.Positions[I]));
  QPainterPath Outline = (T.OutlineToDevice * ToPixels).map(Glyphs);
  QPainterPath Bars;
  for (const QRectF& Bar : TextBars(T.Font, T.Layout.Width)) Bars.addRect(Bar);
  Outline.addPath((T.GlyphToDevice * ToPixels).map(Bars));
  return Outline;
}

// The glyphs of the text as one run per face, the selected face's first.
std::vector<QGlyphRun> GlyphRuns(const TPlacedText& T) {
  const auto RunOf = [&T](int Face, const QVector<quint32>& Indexes,
                          const QVector<QPointF>& Positions) {
    QGlyphRun Run;
    Run.setRawFont(T.Font.RawFont(Face));
    Run.setGlyphIndexes(Indexes);
    Run.setPositions(Positions);
    return Run;
  };
  const QVector<int>& Faces = T.Layout.Faces;
  std::vector<int> Used(Faces.begin(), Faces.end());
  std::sort(Used.begin(), Used.end());
  Used.erase(std::unique(Used.begin(), Used.end()), Used.end());
  // Text in one face, the usual case, is drawn from the layout's own vectors.
  if (Used.size() == 1) return {RunOf(Used[0], T.Layout.Glyphs, T.Positions)};
  std::vector<QGlyphRun> Runs;
  for (int Face : Used) {
    QVector<quint32> Indexes;
    QVector<QPointF> Positions;
    for (qsizetype I = 0; I < Faces.size(); ++I) {
      if (Faces[I] != Face) continue;
      Indexes.push_back(T.Layout.Glyphs[I]);
      Positions.push_back(T.Positions[I]);
    }
    Runs.push_back(RunOf(Face, Indexes, Positions));
  }
  return Runs;
}

// Paints the text with the context's State: the opaque rectangle (Rect, logical, through
// ToDevice), the cell's background in OPAQUE mode, the bars and the antialiased glyphs. The
// painter's transform on entry takes device pixels to its surface.
void PaintText(QPainter& Painter, const TDCState& State, const QTransform& ToDevice, UINT Options, const RECT* Rect,
               const TPlacedText& T) {
  const QTransform Surface = Painter.transform();
  if (State.HasClip) Painter.setClipRegion(State.Clip);
  if (Rect != nullptr) {
    const QRectF Box = NormalizedRect(*Rect);
    Painter.setTransform(ToDevice * Surface);
    if (Options & ETO_OPAQUE) Painter.fillRect(Box, ToQColor(State.BkColor));
    if (Options & ETO_CLIPPED) Painter.setClipRect(Box, Qt::IntersectClip);
  }
  if (T.Layout.Glyphs.isEmpty()) return;

  Painter.setTransform(T.GlyphToDevice * Surface);
  Painter.setRenderHint(QPainter::Antialiasing, !KeepsAxes(T.GlyphToDevice));
  if (State.BkMode == OPAQUE) {
    const double Ascent = T.Font.RoundedAscent(), Descent = T.Font.RoundedDescent();
    Painter.fillRect(QRectF(0, -Ascent, T.Layout.Width, Ascent + Descent), ToQColor(State.BkColor));
  }
  const QColor TextColor = ToQColor(State.TextColor);
  for (const QRectF& Bar : TextBars(T.Font, T.Layout.Width)) Painter.fillRect(Bar, TextColor);

  Painter.setTransform(T.OutlineToDevice * Surface);
  Painter.setRenderHint(QPainter::TextAntialiasing, true);
  Painter.setPen(TextColor);
  for (const QGlyphRun& Run : GlyphRuns(T)) Painter.drawGlyphRun(QPointF(0, 0), Run);
}

}  // namespace

BOOL TRasterDC::ExtTextOutW(int X, int Y, UINT Options, const RECT* Rect, const char16_t* Text,
                            UINT Count, const int* Dx) {
  if (Count > static_cast<UINT>(INT_MAX / 2) || (Text == nullptr && Count > 0)) return 0;
  // Inside a path bracket the outlines join the path and nothing is painted.
  const bool IntoPath = PathOpen();
  if (!IntoPath && !CanPaint()) return 0;

  const QTransform ToDevice = LogicalToDevice();
  const double Scale = FontScale(ToDevice);
  const auto Font = SelectedFont(*this);
  const UINT Align = FState.TextAlign;
  const bool UpdateCP = (Align & TA_UPDATECP) != 0;
  const QPointF Reference = UpdateCP ? QPointF(FState.CurrentPosition.X, FState.CurrentPosition.Y)
                                     : QPointF(X, Y);
  const bool RightToLeft = (Align & TA_RTLREADING) || (Options & ETO_RTLREADING);
  const TTextLayout Layout = LayOut(*Font, Text, static_cast<int>(Count), Options, Dx, Scale,
                                    FState.CharExtra, RightToLeft);

  // Glyph space to device: the alignment offset, the escapement, the logical scale, then the
  // context's mapping, anchored at the reference point.
  const QTransform GlyphToLogicalVector = GlyphToLogical(*Font, ToDevice, Scale);
  const QPointF Offset = AlignmentOffset(Align, *Font, Layout.Width);
  const QTransform GlyphToDevice = QTransform::fromTranslate(Offset.x(), Offset.y()) *
                                   GlyphToLogicalVector * LinearPart(ToDevice) *
                                   QTransform::fromTranslate(ToDevice.map(Reference).x(),
                                                             ToDevice.map(Reference).y());
  // The outlines are stretched by the font's width; the positions are given before it.
  const double Stretch = Font->HorizontalStretch();
  TPlacedText Placed{*Font, Layout, Layout.Positions, GlyphToDevice, QTransform::fromScale(Stretch, 1) * GlyphToDevice};
  if (Count > 0 && !DrawableGlyphs(*Font, Placed.OutlineToDevice)) return 0;
  for (QPointF& P : Placed.Positions) P.setX(P.x() / Stretch);

  if (IntoPath)
    AddToPath(TextOutline(Placed));
  else if (!PaintOnSurface([&](QPainter& Painter) { PaintText(Painter, FState, ToDevice, Options, Rect, Placed); }))
    return 0;

  if (UpdateCP) {
    // The current position moves to the far end of the text: right for left-aligned text,
    // left for right-aligned text; centred text leaves it where it was.
    QPointF Move;
    if ((Align & TA_CENTER) == TA_LEFT)
      Move = GlyphToLogicalVector.map(Layout.EndAdvance);
    else if ((Align & TA_CENTER) == TA_RIGHT)
      Move = -GlyphToLogicalVector.map(Layout.EndAdvance);
    FState.CurrentPosition = POINT{static_cast<LONG>(std::lround(Reference.x() + Move.x())),
                                   static_cast<LONG>(std::lround(Reference.y() + Move.y()))};
  }
  return 1;
}
