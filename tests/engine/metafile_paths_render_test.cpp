// Paths, clips and pen ends of played metafiles, through the import and the graphics engine to
// the page: each page is checked at places computed from the geometry, and the same metafile
// played straight onto a bitmap by the player must show the same.
#include <gtest/gtest.h>

#include <QRegion>
#include <functional>
#include <string>

#include <qd/qdJPEGEng.h>
#include "metafile_render_testing.h"
#include "pictures.h"

using namespace qdtest;

namespace {

constexpr QRgb Ink = qRgb(0, 0, 255), Paper = qRgb(255, 255, 255);
constexpr int Side = 200;

void SolidInk(TCanvas& Canvas) {
  Canvas.GetBrush()->SetColor(clBlue);
  Canvas.GetBrush()->SetStyle(bsSolid);
  Canvas.GetPen()->SetStyle(psClear);
}

}  // namespace

// A ring: an outer figure from 20 to 180 built of the segment kinds each row names, and an
// inner square from 60 to 140 that runs the other way round, which makes the hole under either
// fill rule.
TEST(MetafilePathsRender, AFiguresSegmentsOfEveryKindMakeOneFigure) {
  const struct {
    const char* Name;
    std::function<void(HDC)> Outer;
    bool Clockwise = true;  // as seen on the page
  } Rows[] = {
      {"lines",
       [](HDC DC) {
         LineTo(DC, 180, 20);
         LineTo(DC, 180, 180);
         LineTo(DC, 20, 180);
       }},
      {"a curve first",
       [](HDC DC) {
         const POINT Top[] = {{70, 20}, {130, 20}, {180, 20}};  // a straight curve
         PolyBezierTo(DC, Top, 3);
         LineTo(DC, 180, 180);
         LineTo(DC, 20, 180);
       }},
      {"curves between lines",
       [](HDC DC) {
         LineTo(DC, 180, 20);
         const POINT Right[] = {{180, 60}, {180, 120}, {180, 180}};
         PolyBezierTo(DC, Right, 3);
         const POINT Bottom[] = {{20, 180}};
         PolylineTo(DC, Bottom, 1);
         const POINT Left[] = {{20, 130}, {20, 70}, {20, 20}};
         PolyBezierTo(DC, Left, 3);
       }},
      {"an arc after lines",
       [](HDC DC) {
         LineTo(DC, 20, 180);
         LineTo(DC, 180, 180);
         // Up the right side, bulging out to 200 (the arc runs counterclockwise).
         ArcTo(DC, 160, 20, 200, 180, 180, 180, 180, 20);
       },
       false},
  };
  for (const auto& Row : Rows) {
    for (int Mode : {ALTERNATE, WINDING}) {
      SCOPED_TRACE(std::string(Row.Name) + (Mode == WINDING ? ", winding" : ", alternate"));
      auto Metafile = RecordMetafile(Side, Side, [&](TCanvas& Canvas) {
        SolidInk(Canvas);
        HDC DC = Canvas.GetHandle();
        SetPolyFillMode(DC, Mode);
        BeginPath(DC);
        MoveToEx(DC, 20, 20, nullptr);
        Row.Outer(DC);
        CloseFigure(DC);
        MoveToEx(DC, 60, 60, nullptr);
        if (Row.Clockwise) {
          LineTo(DC, 60, 140);
          LineTo(DC, 140, 140);
          LineTo(DC, 140, 60);
        } else {
          LineTo(DC, 140, 60);
          LineTo(DC, 140, 140);
          LineTo(DC, 60, 140);
        }
        CloseFigure(DC);
        EndPath(DC);
        FillPath(DC);
      });
      CheckImportedAndPlayed(Metafile.get(), Side, [](const QImage& Page) {
        for (const QPoint& P : {QPoint(40, 100), QPoint(160, 100), QPoint(100, 40), QPoint(100, 160),
                                QPoint(22, 22), QPoint(177, 177)})
          EXPECT_TRUE(Near(Page.pixel(P), Ink, 0)) << "ring at " << P.x() << ", " << P.y();
        for (const QPoint& P : {QPoint(100, 100), QPoint(62, 62), QPoint(137, 137), QPoint(10, 100),
                                QPoint(195, 30)})
          EXPECT_TRUE(Near(Page.pixel(P), Paper, 0)) << "hole or outside at " << P.x() << ", " << P.y();
      });
    }
  }
}

// A move starts a new figure even where the last segment ended: the line along the top is a
// figure of its own that encloses nothing, and the triangle below it is filled alone.
TEST(MetafilePathsRender, AMoveStartsAFigureEvenWhereTheLastOneEnded) {
  auto Metafile = RecordMetafile(Side, Side, [](TCanvas& Canvas) {
    SolidInk(Canvas);
    HDC DC = Canvas.GetHandle();
    BeginPath(DC);
    MoveToEx(DC, 20, 20, nullptr);
    LineTo(DC, 180, 20);
    MoveToEx(DC, 180, 20, nullptr);
    LineTo(DC, 180, 180);
    LineTo(DC, 20, 180);
    EndPath(DC);
    FillPath(DC);
  });
  CheckImportedAndPlayed(Metafile.get(), Side, [](const QImage& Page) {
    // The triangle (180, 20), (180, 180), (20, 180) holds the points with x + y > 200.
    EXPECT_TRUE(Near(Page.pixel(150, 60), Ink, 0));
    EXPECT_TRUE(Near(Page.pixel(60, 150), Ink, 0));
    EXPECT_TRUE(Near(Page.pixel(40, 40), Paper, 0));
    EXPECT_TRUE(Near(Page.pixel(90, 100), Paper, 0));
  });
}

// A geometric pen 20 pixels wide strokes a line from (50, 30) to (150, 30) and a wedge from
// (50, 200) up to (100, 100) and down to (150, 200), whose outer corner, as the join makes it,
// reaches 22.4 pixels above the apex when mitred, 10 when round and 4.5 when bevelled.
TEST(MetafilePathsRender, WidePensKeepTheirEndsAndJoins) {
  const struct {
    const char* Name;
    DWORD Style;
    int LineEnd;        // how far beyond the end point the line's ink reaches on its axis
    bool CornersInked;  // the end's corners, 9 pixels out and 9 across, are ink
    double JoinReach;   // how far above the apex the wedge's ink reaches on its axis
  } Rows[] = {
      {"flat ends, mitred joins", PS_ENDCAP_FLAT | PS_JOIN_MITER, 0, false, 22.4},
      {"square ends, bevelled joins", PS_ENDCAP_SQUARE | PS_JOIN_BEVEL, 10, true, 4.5},
      {"round ends and joins", PS_ENDCAP_ROUND | PS_JOIN_ROUND, 10, false, 10},
  };
  for (const auto& Row : Rows) {
    for (bool InPath : {true, false}) {
      SCOPED_TRACE(std::string(Row.Name) + (InPath ? ", path stroked" : ", drawn directly"));
      auto Metafile = RecordMetafile(Side, Side, [&](TCanvas& Canvas) {
        HDC DC = Canvas.GetHandle();
        const LOGBRUSH Brush{BS_SOLID, 0xFF0000, 0};
        HPEN Pen = ExtCreatePen(PS_GEOMETRIC | PS_SOLID | Row.Style, 20, &Brush, 0, nullptr);
        HGDIOBJ Old = SelectObject(DC, Pen);
        if (InPath) BeginPath(DC);
        MoveToEx(DC, 50, 30, nullptr);
        LineTo(DC, 150, 30);
        MoveToEx(DC, 50, 200, nullptr);
        const POINT Wedge[] = {{100, 100}, {150, 200}};
        PolylineTo(DC, Wedge, 2);
        if (InPath) {
          EndPath(DC);
          StrokePath(DC);
        }
        SelectObject(DC, Old);
        DeleteObject(Pen);
      });
      CheckImportedAndPlayed(Metafile.get(), Side, [&Row](const QImage& Page) {
        auto IsInk = [&Page](int X, int Y) { return Near(Page.pixel(X, Y), Ink, 0); };
        EXPECT_TRUE(IsInk(52, 30));
        EXPECT_TRUE(IsInk(148, 30));
        EXPECT_TRUE(IsInk(52, 22));
        EXPECT_TRUE(IsInk(50 - Row.LineEnd + 2, 30)) << "left end";
        EXPECT_FALSE(IsInk(50 - Row.LineEnd - 3, 30)) << "left end";
        EXPECT_TRUE(IsInk(150 + Row.LineEnd - 2, 30)) << "right end";
        EXPECT_FALSE(IsInk(150 + Row.LineEnd + 3, 30)) << "right end";
        EXPECT_EQ(IsInk(41, 22), Row.CornersInked) << "corner of the left end";
        EXPECT_EQ(IsInk(159, 38), Row.CornersInked) << "corner of the right end";
        EXPECT_TRUE(IsInk(100, static_cast<int>(100 - Row.JoinReach + 2))) << "join";
        EXPECT_FALSE(IsInk(100, static_cast<int>(100 - Row.JoinReach - 3))) << "join";
      });
    }
  }
}

// The drawing after each row's clip records covers exactly the clip region that the records
// make, worked out here with Qt's regions from the rectangles: a blue square over the whole
// picture, every pixel checked.
TEST(MetafilePathsRender, DrawingIsCutToTheClipTheRecordsMake) {
  const QRegion All(0, 0, Side, Side);
  const QRegion Box(40, 40, 80, 60);   // IntersectClipRect(40, 40, 120, 100)
  const QRegion Wide(30, 30, 100, 100);  // IntersectClipRect(30, 30, 130, 130)
  const QRegion Pair = QRegion(20, 20, 40, 40).united(QRegion(100, 100, 60, 60));
  auto SelectPair = [](HDC DC, int Mode) {
    HRGN Region = CreateRectRgn(20, 20, 60, 60);
    HRGN Second = CreateRectRgn(100, 100, 160, 160);
    CombineRgn(Region, Region, Second, RGN_OR);
    ExtSelectClipRgn(DC, Region, Mode);
    DeleteObject(Second);
    DeleteObject(Region);
  };
  const struct {
    const char* Name;
    std::function<void(HDC)> Clip;
    QRegion Expected;
  } Rows[] = {
      {"intersected rectangle", [](HDC DC) { IntersectClipRect(DC, 40, 40, 120, 100); }, Box},
      {"two intersected rectangles",
       [](HDC DC) {
         IntersectClipRect(DC, 40, 40, 120, 100);
         IntersectClipRect(DC, 80, 20, 160, 80);
       },
       Box.intersected(QRegion(80, 20, 80, 60))},
      {"excluded rectangle", [](HDC DC) { ExcludeClipRect(DC, 40, 40, 120, 100); }, All.subtracted(Box)},
      {"offset clip",
       [](HDC DC) {
         IntersectClipRect(DC, 40, 40, 120, 100);
         OffsetClipRgn(DC, 30, 50);
       },
       Box.translated(30, 50)},
      {"region of two rectangles", [&](HDC DC) { SelectPair(DC, RGN_COPY); }, Pair},
      {"region and clip",
       [&](HDC DC) {
         IntersectClipRect(DC, 30, 30, 130, 130);
         SelectPair(DC, RGN_AND);
       },
       Wide.intersected(Pair)},
      {"region or clip",
       [&](HDC DC) {
         IntersectClipRect(DC, 30, 30, 130, 130);
         SelectPair(DC, RGN_OR);
       },
       Wide.united(Pair)},
      {"region xor clip",
       [&](HDC DC) {
         IntersectClipRect(DC, 30, 30, 130, 130);
         SelectPair(DC, RGN_XOR);
       },
       Wide.xored(Pair)},
      {"clip less region",
       [&](HDC DC) {
         IntersectClipRect(DC, 30, 30, 130, 130);
         SelectPair(DC, RGN_DIFF);
       },
       Wide.subtracted(Pair)},
      {"restored clip",
       [](HDC DC) {
         IntersectClipRect(DC, 30, 30, 130, 130);
         SaveDC(DC);
         IntersectClipRect(DC, 40, 40, 60, 60);
         RestoreDC(DC, -1);
       },
       Wide},
      {"rectangle within a clip path",
       [](HDC DC) {
         BeginPath(DC);
         const POINT Square[] = {{20, 20}, {120, 20}, {120, 120}, {20, 120}};
         Polygon(DC, Square, 4);
         EndPath(DC);
         SelectClipPath(DC, RGN_COPY);
         IntersectClipRect(DC, 60, 40, 180, 80);
         ExcludeClipRect(DC, 70, 50, 80, 60);
       },
       QRegion(20, 20, 100, 100).intersected(QRegion(60, 40, 120, 40)).subtracted(QRegion(70, 50, 10, 10))},
      {"restored to no clip",
       [](HDC DC) {
         SaveDC(DC);
         IntersectClipRect(DC, 40, 40, 60, 60);
         RestoreDC(DC, -1);
       },
       All},
  };
  for (const auto& Row : Rows) {
    SCOPED_TRACE(Row.Name);
    auto Metafile = RecordMetafile(Side, Side, [&](TCanvas& Canvas) {
      Row.Clip(Canvas.GetHandle());
      SolidInk(Canvas);
      Canvas.Rectangle(0, 0, Side + 1, Side + 1);
    });
    CheckImportedAndPlayed(Metafile.get(), Side, [&Row](const QImage& Page) {
      const TMismatches Wrong = Mismatches(
          Page, [&Row](int X, int Y) { return Row.Expected.contains(QPoint(X, Y)) ? Ink : Paper; }, 0);
      EXPECT_EQ(Wrong.Count, 0) << Wrong.First;
    });
  }
}

// The clip goes with the metafile where it is played: here on a page with margins, whose
// content band starts at (30, 20), written at twice its size as a JPEG file. Pixels within two
// of an edge of the clip are left out for JPEG's ringing.
TEST(MetafilePathsRender, ClipsFollowThePlayPositionOnAScaledPageWithMargins) {
  const struct {
    const char* Name;
    std::function<void(HDC)> Clip;
    QRegion Expected;  // in the metafile's pixels
  } Rows[] = {
      {"intersected rectangle", [](HDC DC) { IntersectClipRect(DC, 40, 40, 120, 100); }, QRegion(40, 40, 80, 60)},
      {"region of two rectangles",
       [](HDC DC) {
         HRGN Region = CreateRectRgn(20, 20, 60, 60);
         HRGN Second = CreateRectRgn(100, 100, 160, 160);
         CombineRgn(Region, Region, Second, RGN_OR);
         SelectClipRgn(DC, Region);
         DeleteObject(Second);
         DeleteObject(Region);
       },
       QRegion(20, 20, 40, 40).united(QRegion(100, 100, 60, 60))},
      {"offset clip",
       [](HDC DC) {
         IntersectClipRect(DC, 40, 40, 120, 100);
         OffsetClipRgn(DC, 30, 50);
       },
       QRegion(70, 90, 80, 60)},
  };
  constexpr int Scale = 2, Left = 30, Top = 20;
  for (const auto& Row : Rows) {
    SCOPED_TRACE(Row.Name);
    auto Metafile = RecordMetafile(Side, Side, [&](TCanvas& Canvas) {
      Row.Clip(Canvas.GetHandle());
      SolidInk(Canvas);
      Canvas.Rectangle(0, 0, Side + 1, Side + 1);
    });
    TTempDir Temp;
    TqdJPEGEngine Engine(nullptr);
    SetUpPixelPage(Engine, Side + 60, Side + 40);
    Engine.GetPage()->SetLeftMargin(Left);
    Engine.GetPage()->SetTopMargin(Top);
    Engine.SetQuality(100);
    Engine.SetScaleX(Scale);
    Engine.SetScaleY(Scale);
    Engine.SetFileName(Utf8ToWide((Temp.Path() / "clip").string()));
    Engine.BeginDoc();
    Engine.PlayMetafile(Metafile.get());
    Engine.EndDoc();
    const QImage Page = DecodeFile(Temp.Path() / "clip1.jpg");
    ASSERT_EQ(Page.width(), (Side + 60) * Scale);
    const QRegion Inside = Row.Expected.translated(Left, Top);
    auto InkAt = [&](int X, int Y) { return Inside.contains(QPoint(X / Scale, Y / Scale)); };
    int64_t Wrong = 0, Checked = 0;
    for (int Y = 2; Y < Page.height() - 2; ++Y)
      for (int X = 2; X < Page.width() - 2; ++X) {
        const bool Expected = InkAt(X, Y);
        if (InkAt(X - 2, Y) != Expected || InkAt(X + 2, Y) != Expected || InkAt(X, Y - 2) != Expected ||
            InkAt(X, Y + 2) != Expected)
          continue;
        ++Checked;
        Wrong += !Near(Page.pixel(X, Y), Expected ? Ink : Paper, 64);
      }
    EXPECT_GT(Checked, Page.width() * Page.height() * 9 / 10);
    EXPECT_EQ(Wrong, 0);
  }
}
