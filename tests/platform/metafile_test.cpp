#include <qd/metafile.h>

#include <gtest/gtest.h>

#include <limits>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>

#include <qd/classes.h>
#include <qd/emf_reader.h>
#include <qd/graphics.h>
#include <qd/resourcelimits.h>
#include <qd/screen.h>
#include "emf_test_files.h"
#include "scopedlimit.h"
#include "zerostream.h"

namespace {

struct TSeenRecord {
  DWORD Type;
  std::vector<Byte> Bytes;
};

int Collect(HDC, HANDLETABLE*, const ENHMETARECORD* Record, int, intptr_t Data) {
  auto* Out = reinterpret_cast<std::vector<TSeenRecord>*>(Data);
  const auto* P = reinterpret_cast<const Byte*>(Record);
  Out->push_back(TSeenRecord{Record->iType, std::vector<Byte>(P, P + Record->nSize)});
  return 1;
}

std::vector<TSeenRecord> Records(const TMetafile& M) {
  std::vector<TSeenRecord> Out;
  EXPECT_TRUE(EnumEnhMetaFile(nullptr, M.GetHandle(), Collect, reinterpret_cast<intptr_t>(&Out), nullptr));
  return Out;
}

template <TEmrType T>
typename TEmrFixed<T>::Type FixedOf(const TSeenRecord& R) {
  typename TEmrFixed<T>::Type F;
  std::memcpy(&F, R.Bytes.data() + 8, sizeof(F));
  return F;
}

std::vector<Byte> Saved(TMetafile& M) {
  TMemoryStream S;
  M.SaveToStream(&S);
  return std::vector<Byte>(S.GetMemory(), S.GetMemory() + S.GetSize());
}

void Load(TMetafile& M, const std::vector<Byte>& Bytes) {
  TMemoryStream S;
  S.WriteBuffer(Bytes.data(), static_cast<int64_t>(Bytes.size()));
  S.SetPosition(0);
  M.LoadFromStream(&S);
}

}  // namespace

TEST(MetafileCanvas, RecordsObjectsCreatedSelectedAndDeleted) {
  TMetafile M;
  M.SetWidth(200);
  M.SetHeight(100);
  {
    TMetafileCanvas C(&M, nullptr);
    C.GetPen()->SetColor(clRed);
    C.GetPen()->SetWidth(3);
    C.GetBrush()->SetStyle(bsCross);
    C.GetBrush()->SetColor(clBlue);
    C.Rectangle(10, 10, 50, 50);
    C.GetPen()->SetColor(clGreen);
    C.Ellipse(60, 10, 90, 40);
  }
  const auto R = Records(M);
  ASSERT_GE(R.size(), 3u);
  EXPECT_EQ(R.front().Type, DWORD(EMR_HEADER));
  EXPECT_EQ(R.back().Type, DWORD(EMR_EOF));

  std::map<DWORD, int> Live;  // index -> created and not yet deleted
  bool SawRectangle = false, SawRedPen = false, SawHatch = false;
  DWORD SelectedPen = 0;
  for (const TSeenRecord& S : R) {
    switch (S.Type) {
      case EMR_CREATEPEN: {
        const auto F = FixedOf<EMR_CREATEPEN>(S);
        EXPECT_EQ(Live.count(F.Index), 0u) << "index reused while alive";
        Live[F.Index] = 1;
        if (F.Pen.Color == 0x0000FF && F.Pen.Width.X == 3) SawRedPen = true;
        break;
      }
      case EMR_CREATEBRUSHINDIRECT: {
        const auto F = FixedOf<EMR_CREATEBRUSHINDIRECT>(S);
        Live[F.Index] = 1;
        if (F.Brush.Style == BS_HATCHED && F.Brush.Hatch == HS_CROSS && F.Brush.Color == 0xFF0000) SawHatch = true;
        break;
      }
      case EMR_SELECTOBJECT: {
        const DWORD I = FixedOf<EMR_SELECTOBJECT>(S).Index;
        if (!(I & 0x80000000u)) {
          EXPECT_EQ(Live.count(I), 1u) << "selected before creation";
        }
        SelectedPen = I;
        break;
      }
      case EMR_DELETEOBJECT:
        EXPECT_EQ(Live.erase(FixedOf<EMR_DELETEOBJECT>(S).Index), 1u);
        break;
      case EMR_RECTANGLE:
        EXPECT_EQ(FixedOf<EMR_RECTANGLE>(S).Box, (RECT{10, 10, 50, 50}));
        SawRectangle = true;
        break;
      default:
        break;
    }
  }
  (void)SelectedPen;
  EXPECT_TRUE(SawRectangle);
  EXPECT_TRUE(SawRedPen);
  EXPECT_TRUE(SawHatch);
  EXPECT_TRUE(Live.empty()) << "objects left in the table at EMR_EOF";

  // The header: counts, handles, bounds and the frame of 200 x 100 pixels in .01 mm.
  const TEmrHeader H = FixedOf<EMR_HEADER>(R.front());
  EXPECT_EQ(H.Records, R.size());
  EXPECT_EQ(H.Bytes, M.GetHandle()->Bytes().size());
  EXPECT_GE(H.Handles, 3);
  const int Ppi = Screen->GetPixelsPerInch();
  EXPECT_EQ(H.Frame, (RECT{0, 0, LONG(std::nearbyint(200 * 2540.0 / Ppi)), LONG(std::nearbyint(100 * 2540.0 / Ppi))}));
  EXPECT_LE(H.Bounds.Left, 10);
  EXPECT_LE(H.Bounds.Top, 10);
  EXPECT_GE(H.Bounds.Right, 89);
  EXPECT_LE(H.Bounds.Right, 95);
  EXPECT_EQ(M.GetWidth(), 200);
  EXPECT_EQ(M.GetHeight(), 100);
}

TEST(MetafileCanvas, RecordsTextWithAdvancesAndBitmapsAsDibs) {
  TMetafile M;
  M.SetWidth(100);
  M.SetHeight(100);
  {
    TMetafileCanvas C(&M, nullptr);
    C.GetFont()->SetName(u"Arial");
    C.GetFont()->SetSize(12);
    C.TextOut(5, 5, u"Wide");
    TBitmap B(4, 3);
    B.GetCanvas()->GetBrush()->SetColor(clRed);
    B.GetCanvas()->FillRect(Rect(0, 0, 4, 3));
    C.Draw(20, 40, &B);
  }
  bool SawText = false, SawBitmap = false, SawFont = false;
  for (const TSeenRecord& S : Records(M)) {
    if (S.Type == EMR_EXTCREATEFONTINDIRECTW) {
      const auto F = FixedOf<EMR_EXTCREATEFONTINDIRECTW>(S);
      EXPECT_EQ(std::u16string(F.Font.FaceName), u"Arial");
      SawFont = true;
    }
    if (S.Type == EMR_EXTTEXTOUTW) {
      const TEmfRecord R(S.Bytes.data(), S.Bytes.size(), 0, 0);
      const TEmfExtTextOut T = ReadExtTextOut(R);
      EXPECT_EQ(T.Run.Wide, u"Wide");
      ASSERT_EQ(T.Run.Dx.size(), 4u);
      EXPECT_TRUE(std::all_of(T.Run.Dx.begin(), T.Run.Dx.end(), [](int D) { return D > 0; }));
      EXPECT_EQ(T.Run.Text.Reference, (POINT{5, 5}));
      SawText = true;
    }
    if (S.Type == EMR_STRETCHDIBITS) {
      const auto F = FixedOf<EMR_STRETCHDIBITS>(S);
      EXPECT_EQ(F.XDest, 20);
      EXPECT_EQ(F.YDest, 40);
      EXPECT_EQ(F.CxDest, 4);
      EXPECT_EQ(F.CyDest, 3);
      const TEmfRecord R(S.Bytes.data(), S.Bytes.size(), 0, 0);
      const QImage I = DecodeRecordDib(R, ReadSourceDib(R));
      EXPECT_EQ(I.size(), QSize(4, 3));
      EXPECT_EQ(I.pixel(2, 1) & 0xFFFFFF, 0xFF0000u);
      SawBitmap = true;
    }
  }
  EXPECT_TRUE(SawFont);
  EXPECT_TRUE(SawText);
  EXPECT_TRUE(SawBitmap);
}

// A transfer whose destination ends beyond the integer range (a metafile played onto another
// can carry one) is recorded as given, its bounds stopping at the limit.
TEST(MetafileCanvas, RecordsTransfersEndingBeyondTheIntegerRange) {
  TMetafile M;
  M.SetWidth(100);
  M.SetHeight(100);
  {
    TMetafileCanvas C(&M, nullptr);
    EXPECT_TRUE(PatBlt(C.GetHandle(), INT32_MAX - 100, INT32_MAX - 100, 1000, 1000, PATCOPY));
  }
  int Seen = 0;
  for (const TSeenRecord& S : Records(M)) {
    if (S.Type != EMR_BITBLT) continue;
    const auto F = FixedOf<EMR_BITBLT>(S);
    EXPECT_EQ(F.XDest, INT32_MAX - 100);
    EXPECT_EQ(F.CxDest, 1000);
    EXPECT_GE(F.Bounds.Right, F.Bounds.Left);
    ++Seen;
  }
  EXPECT_EQ(Seen, 1);
}

TEST(Metafile, SavesLoadsAndCopiesItsBytes) {
  TMetafile M;
  M.SetWidth(64);
  M.SetHeight(32);
  {
    TMetafileCanvas C(&M, nullptr, u"qd tests", u"round trip");
    C.Rectangle(1, 1, 20, 20);
  }
  const std::vector<Byte> Bytes = Saved(M);
  TMetafile Loaded;
  Load(Loaded, Bytes);
  EXPECT_EQ(Saved(Loaded), Bytes);
  EXPECT_EQ(Loaded.GetWidth(), 64);
  EXPECT_EQ(Loaded.GetHeight(), 32);
  EXPECT_TRUE(Loaded.GetEnhanced());
  EXPECT_EQ(Loaded.GetHandle()->Header().DescriptionChars, 21u);  // "qd tests", a zero, "round trip", two zeros

  TMetafile Copy;
  Copy.Assign(&Loaded);
  EXPECT_EQ(Copy.GetHandle(), Loaded.GetHandle());
  EXPECT_EQ(Copy.GetWidth(), 64);
  Copy.Assign(nullptr);
  EXPECT_TRUE(Copy.GetEmpty());

  ENHMETAHEADER H;
  EXPECT_EQ(GetEnhMetaFileHeader(Loaded.GetHandle(), sizeof(H), &H), sizeof(H));
  EXPECT_EQ(H.dSignature, EmfSignature);
  EXPECT_EQ(H.nBytes, Bytes.size());
}

TEST(Metafile, LoadRejectsWhatIsNoMetafileAndKeepsItsContent) {
  TMetafile M;
  Load(M, TEmfTestFile(10, 10).Bytes());
  const HENHMETAFILE Before = M.GetHandle();
  const std::vector<std::vector<Byte>> Bad = {
      {'B', 'M', 0, 0, 0, 0},
      std::vector<Byte>(200, 0),
  };
  for (const auto& Bytes : Bad) {
    EXPECT_THROW(Load(M, Bytes), EInvalidGraphic);
    EXPECT_EQ(M.GetHandle(), Before);
  }
}

// A file that ends before the byte count of its header loads to its end; its whole records
// play, the one the end cuts and what would follow do not.
TEST(Metafile, AFileCutShortLoadsAndPlaysItsWholeRecords) {
  std::vector<Byte> Bytes = TEmfTestFile(200, 100)
                                .AddSolidBox(RECT{10, 10, 90, 90}, 0x0000FF)
                                .AddSolidBox(RECT{110, 10, 190, 90}, 0xFF0000)
                                .Bytes();
  Bytes.resize(Bytes.size() - 20 - 12);  // inside the second box's rectangle record
  TMetafile M;
  Load(M, Bytes);
  ASSERT_TRUE(M.GetHandle()->Truncated());
  EXPECT_EQ(M.GetHandle()->Bytes().size(), Bytes.size());
  TBitmap Target(200, 100);
  Target.GetCanvas()->StretchDraw(Rect(0, 0, 200, 100), &M);
  EXPECT_EQ(Target.GetCanvas()->GetPixels(50, 50), clRed);
  EXPECT_EQ(Target.GetCanvas()->GetPixels(150, 50), clWhite);

  // A whole file is not cut short, whatever the end of its last record.
  TMetafile Whole;
  Load(Whole, TEmfTestFile().Bytes());
  EXPECT_FALSE(Whole.GetHandle()->Truncated());
}

// The records are read by the sizes they give. A header that counts 128 MiB that its records do
// not fill (zeros follow them, as in a sparse file) costs a block past the records, not the
// 128 MiB; the records are all there, read from a file or from a pipe alike.
TEST(Metafile, LoadingReadsTheRecordsAndStopsWhereTheyStopMakingSense) {
  std::vector<Byte> Bytes = TEmfTestFile(100, 100).AddSolidBox(RECT{10, 10, 60, 60}, 0x0000FF).Bytes();
  const std::vector<Byte> Whole = Bytes;
  const DWORD Declared = DWORD{128} << 20;
  std::memcpy(Bytes.data() + 48, &Declared, 4);  // the header's byte count
  for (const bool KnownSize : {true, false}) {
    qdtest::TZeroStream Stream(Bytes, Declared, KnownSize);
    TMetafile M;
    M.LoadFromStream(&Stream);
    EXPECT_LE(Stream.BytesRead(), int64_t{Whole.size()} + 64 * 1024) << KnownSize;
    ASSERT_GE(M.GetHandle()->Bytes().size(), Whole.size());
    EXPECT_TRUE(std::equal(Whole.begin() + 52, Whole.end(), M.GetHandle()->Bytes().begin() + 52));
    TBitmap Target(100, 100);
    Target.GetCanvas()->StretchDraw(Rect(0, 0, 100, 100), &M);
    EXPECT_EQ(Target.GetCanvas()->GetPixels(30, 30), clRed) << KnownSize;
    EXPECT_EQ(Target.GetCanvas()->GetPixels(80, 80), clWhite) << KnownSize;
  }
  // A sound file from a pipe is read whole.
  qdtest::TZeroStream Pipe(Whole, int64_t{Whole.size()}, false);
  TMetafile FromPipe;
  FromPipe.LoadFromStream(&Pipe);
  EXPECT_EQ(FromPipe.GetHandle()->Bytes(), Whole);
}

// A metafile of more bytes than the limit on bytes of a file is refused from its header, naming
// the limit.
TEST(Metafile, AMetafileBeyondTheByteLimitIsRefusedFromItsHeader) {
  const qdtest::TScopedLimit Limit(rlFileBytes, 1000);
  std::vector<Byte> Bytes = TEmfTestFile(10, 10).Bytes();
  const DWORD Declared = 5000;
  std::memcpy(Bytes.data() + 48, &Declared, 4);
  qdtest::TZeroStream Stream(Bytes, Declared, true);
  TMetafile M;
  try {
    M.LoadFromStream(&Stream);
    FAIL() << "loaded";
  } catch (const EOutOfResources& E) {
    EXPECT_EQ(E.Message(), u"the metafile would have 5000 bytes, more than the limit of 1000 bytes "
                           u"of a file; raise it with QD_LIMIT_FILE_BYTES=N");
  }
  EXPECT_EQ(Stream.BytesRead(), 88);
  EXPECT_EQ(M.GetHandle(), nullptr);
}

// Width and Height are the picture frame at the screen's resolution, whatever the reference
// device: its resolution and the shape of its pixels do not count, nor does its size.
TEST(Metafile, SizeIsTheFrameAtTheScreensResolution) {
  const double Ppi = Screen->GetPixelsPerInch();
  const struct {
    SIZE DevicePixels, DeviceMm;
    RECT Frame;  // .01 mm; empty: the bounds of 1200 x 600 device pixels count
    double WidthInches, HeightInches;
  } Cases[] = {
      {{1920, 1440}, {508, 381}, {0, 0, 5080, 2540}, 2, 1},      // a 96-dpi screen
      {{12000, 9000}, {508, 381}, {0, 0, 5080, 2540}, 2, 1},     // 600 dpi
      {{1280, 800}, {320, 240}, {0, 0, 8000, 6000}, 8 / 2.54, 6 / 2.54},  // pixels not square
      {{1280, 800}, {320, 240}, {100, 200, 8100, 6200}, 8 / 2.54, 6 / 2.54},  // moved
      {{12000, 9000}, {508, 381}, {0, 0, 0, 0}, 2, 1},           // no frame, 600 dpi
  };
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.DevicePixels.cx);
    TMetafile M;
    Load(M, TEmfTestFile(1200, 600).SetDevice(Case.DevicePixels, Case.DeviceMm).SetFrame(Case.Frame).Bytes());
    EXPECT_EQ(M.GetWidth(), std::lround(Case.WidthInches * Ppi));
    EXPECT_EQ(M.GetHeight(), std::lround(Case.HeightInches * Ppi));
  }
}

TEST(Metafile, BlockTransferWhoseSourceTransformIsNoNumberStaysInItsPlace) {
  // EMR_BITBLT of one red pixel onto (10, 10)-(30, 30), its source transform NaN and infinity:
  // the source rectangle is no number, which must not reach an integer conversion.
  const float NaN = std::numeric_limits<float>::quiet_NaN();
  const float Inf = std::numeric_limits<float>::infinity();
  std::vector<DWORD> Params = {10, 10, 29, 29, 10, 10, 20, 20, 0x00CC0020, 0, 0};
  for (float F : {NaN, 0.0f, 0.0f, Inf, 0.0f, NaN}) Params.push_back(TEmfTestFile::Float(F));
  Params.insert(Params.end(), {0xFFFFFF, DIB_RGB_COLORS, 100, 40, 140, 4});
  Params.insert(Params.end(), {40, 1, 1, TEmfTestFile::Pair(1, 24), 0, 4, 0, 0, 0, 0});
  Params.push_back(0x00FF0000);
  TMetafile M;
  Load(M, TEmfTestFile(100, 100).Add(EMR_BITBLT, Params).Bytes());
  TBitmap Target(100, 100);
  Target.GetCanvas()->StretchDraw(Rect(0, 0, 100, 100), &M);
  EXPECT_EQ(Target.GetCanvas()->GetPixels(5, 5), clWhite);
  EXPECT_EQ(Target.GetCanvas()->GetPixels(50, 50), clWhite);
}

TEST(Metafile, RecordedTextWhoseAdvancesPassTheIntegersIsBoundedAtTheirEnd) {
  // Three advances of 2 * 10^9 make a text cell 6 * 10^9 wide.
  TMetafile M;
  {
    TMetafileCanvas Canvas(&M, nullptr);
    const int Advances[] = {2000000000, 2000000000, 2000000000};
    EXPECT_TRUE(ExtTextOutW(Canvas.GetHandle(), 10, 10, 0, nullptr, u"abc", 3, Advances));
  }
  ENHMETAHEADER H;
  ASSERT_EQ(GetEnhMetaFileHeader(M.GetHandle(), sizeof(H), &H), sizeof(H));
  EXPECT_LE(H.rclBounds.Left, 10);
  EXPECT_GE(H.rclBounds.Right, 2000000000) << "the bounds reach right to the integers' end";
}

TEST(Metafile, EnumerationStopsWhenTheCallbackSaysSo) {
  TMetafile M;
  Load(M, TEmfTestFile().Add(EMR_SAVEDC, {}).Add(EMR_SAVEDC, {}).Bytes());
  int Seen = 0;
  auto Stop = [](HDC, HANDLETABLE*, const ENHMETARECORD*, int, intptr_t Data) {
    return ++*reinterpret_cast<int*>(Data) < 2 ? 1 : 0;
  };
  EXPECT_FALSE(EnumEnhMetaFile(nullptr, M.GetHandle(), Stop, reinterpret_cast<intptr_t>(&Seen), nullptr));
  EXPECT_EQ(Seen, 2);
}

TEST(Metafile, EnumerationRaisesOnAMalformedRecordAndNamesIt) {
  TMetafile M;
  Load(M, TEmfTestFile().Add(EMR_POLYGON16, {0, 0, 1, 1, 9}).Bytes());
  std::vector<TSeenRecord> Out;
  try {
    EnumEnhMetaFile(nullptr, M.GetHandle(), Collect, reinterpret_cast<intptr_t>(&Out), nullptr);
    FAIL() << "no exception";
  } catch (const EInvalidMetafile& E) {
    EXPECT_NE(std::string(E.what()).find("record 1 (EMR_POLYGON16) at byte offset 88"), std::string::npos);
  }
  EXPECT_EQ(Out.size(), 1u);  // the header only: the bad record never reached the callback
}

// A fuzzed file: a frame thousands of times taller than wide squeezes text to a fraction of a
// pixel, where the glyph rasteriser fails. Such text is left out; the rest still plays.
TEST(MetafilePlayback, TextOfNoDrawableSizeIsLeftOut) {
  std::vector<DWORD> Font = {1, DWORD(-199), 0, 2700, 2700, FW_NORMAL, 0, 0};
  const std::vector<DWORD> Name = TEmfTestFile::FaceNameWords(u"Arial");
  Font.insert(Font.end(), Name.begin(), Name.end());
  auto Bytes = TEmfTestFile(564, 100)
                   .Add(EMR_EXTCREATEFONTINDIRECTW, Font)
                   .Add(EMR_SELECTOBJECT, {1})
                   .Add(EMR_EXTTEXTOUTW, {0, 0, 50, 50, GM_COMPATIBLE, 0, 0, 298, 845, 4, 76, 0, 0, 0, 0, 0, 84,
                                          0x00650054, 0x00740073, 20, 20, 20, 20})
                   .Add(EMR_CREATEBRUSHINDIRECT, {2, BS_SOLID, 0x0000FF, 0})
                   .Add(EMR_SELECTOBJECT, {2})
                   .Add(EMR_RECTANGLE, {0, 0, 564, 16777639})
                   .Bytes();
  const DWORD TallFrame = 443904198;  // 16777639 pixels
  std::memcpy(Bytes.data() + 36, &TallFrame, 4);
  TMetafile M;
  Load(M, Bytes);
  TBitmap B(64, 48);
  B.GetCanvas()->StretchDraw(Rect(0, 0, 64, 48), &M);
  EXPECT_EQ(B.Image().pixel(32, 24) & 0xFFFFFF, 0xFF0000u);  // the rectangle still fills the picture
}

// EMR_SMALLTEXTOUT is drawn like the text records it stands for: its characters as bytes or as
// 16-bit units, with or without its rectangle, which an opaque record fills. "HH" in a
// 40-pixel em of Liberation Sans hangs from its top-left reference point (20, 20): the bars
// from the cell's top plus the ascent less the cap height (1854 and 1409 of 2048 units) down
// to the baseline, two advances of 1479 units less the side bearings across.
TEST(MetafilePlayback, SmallTextRecordsAreDrawn) {
  for (const TSmallTextCase& C : SmallTextCases) {
    SCOPED_TRACE(C.Name);
    TMetafile M;
    Load(M, SmallTextFile(200, 100, C));
    TBitmap B(200, 100);
    B.SetPixelFormat(pf24bit);
    B.GetCanvas()->StretchDraw(Rect(0, 0, 200, 100), &M);
    const QImage& Page = B.Image();
    int Left = 200, Right = -1, Top = 100, Bottom = -1;
    for (int Y = 0; Y < 100; ++Y)
      for (int X = 0; X < 200; ++X) {
        const QRgb P = Page.pixel(X, Y);
        if (qRed(P) >= 100 || qGreen(P) >= 100) continue;
        Left = std::min(Left, X), Right = std::max(Right, X);
        Top = std::min(Top, Y), Bottom = std::max(Bottom, Y);
      }
    ASSERT_GE(Right, 0) << "no text";
    const double Em = 40.0 / 2048;
    EXPECT_NEAR(Top, 20 + (1854 - 1409) * Em, 2);
    EXPECT_NEAR(Bottom, 20 + 1854 * Em, 2);
    EXPECT_NEAR(Left, 20 + 3, 3);
    EXPECT_NEAR(Right, 20 + 2 * 1479 * Em - 3, 3);
    const QRgb Corner = Page.pixel(12, 12);
    if (C.Options & ETO_OPAQUE)
      EXPECT_EQ(Corner & 0xFFFFFF, 0xFF0000u);
    else
      EXPECT_EQ(Corner & 0xFFFFFF, 0xFFFFFFu);
  }
}

// Block transfers reach the context whatever their coordinates: one from the far left end of
// the integer range, brought back by the viewport origin, covers the picture.
TEST(MetafilePlayback, BlockTransfersFarAwayArePlacedByTheMapping) {
  const DWORD Identity[] = {TEmfTestFile::Float(1), 0, 0, TEmfTestFile::Float(1), 0, 0};
  std::vector<DWORD> Blt = {0, 0, 99, 99, DWORD(INT32_MIN), 0, DWORD(INT32_MAX), 100, PATCOPY, 0, 0};
  Blt.insert(Blt.end(), std::begin(Identity), std::end(Identity));
  Blt.insert(Blt.end(), {0, DIB_RGB_COLORS, 0, 0, 0, 0});
  auto Bytes = TEmfTestFile(100, 100)
                   .Add(EMR_CREATEBRUSHINDIRECT, {1, BS_SOLID, 0x0000FF, 0})
                   .Add(EMR_SELECTOBJECT, {1})
                   .Add(EMR_SETVIEWPORTORGEX, {DWORD(3) << 29, 0})
                   .Add(EMR_BITBLT, Blt)
                   .Bytes();
  TMetafile M;
  Load(M, Bytes);
  TBitmap B(50, 50);
  B.GetCanvas()->StretchDraw(Rect(0, 0, 50, 50), &M);
  EXPECT_EQ(B.Image().pixel(25, 25) & 0xFFFFFF, 0xFF0000u);
  EXPECT_EQ(B.Image().pixel(2, 47) & 0xFFFFFF, 0xFF0000u);
}

// Transfers whose source rectangle reaches past the end of the integers (a start and a width
// near the largest integer): the source's edges stop at the device limit, nothing of the
// picture is drawn, and the arithmetic never overflows.
TEST(MetafilePlayback, TransfersWhoseSourceEndsPastTheIntegersDrawNothing) {
  const DWORD Far = DWORD(INT32_MAX - 1);
  // A 1 x 1 bottom-up 24-bit DIB of one red pixel: info header, then the pixel.
  const std::vector<DWORD> Dib = {40, 1, 1, TEmfTestFile::Pair(1, 24), 0, 4, 0, 0, 0, 0, 0x00FF0000};
  const DWORD Identity[] = {TEmfTestFile::Float(1), 0, 0, TEmfTestFile::Float(1), 0, 0};
  std::vector<DWORD> Blt = {10, 10, 29, 29, 10, 10, Far, Far, SRCCOPY, Far, Far};
  Blt.insert(Blt.end(), std::begin(Identity), std::end(Identity));
  Blt.insert(Blt.end(), {0xFFFFFF, DIB_RGB_COLORS, 100, 40, 140, 4});
  const struct {
    const char* Name;
    DWORD Type;
    std::vector<DWORD> Fixed;
  } Cases[] = {
      {"bit block transfer", EMR_BITBLT, Blt},
      {"stretched DIB",
       EMR_STRETCHDIBITS,
       {10, 10, 29, 29, 10, 10, Far, 0, Far, 1, 80, 40, 120, 4, DIB_RGB_COLORS, SRCCOPY, 20, 20}},
      {"DIB scan lines to the device",
       EMR_SETDIBITSTODEVICE,
       {10, 10, 29, 29, 10, 10, Far, 0, Far, 1, 76, 40, 116, 4, DIB_RGB_COLORS, 0, 1}},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    std::vector<DWORD> Params = C.Fixed;
    Params.insert(Params.end(), Dib.begin(), Dib.end());
    TMetafile M;
    Load(M, TEmfTestFile(100, 100).Add(C.Type, Params).Bytes());
    TBitmap Target(100, 100);
    Target.GetCanvas()->StretchDraw(Rect(0, 0, 100, 100), &M);
    int Drawn = 0;
    for (int Y = 0; Y < 100; ++Y)
      for (int X = 0; X < 100; ++X) Drawn += (Target.Image().pixel(X, Y) & 0xFFFFFF) != 0xFFFFFFu;
    EXPECT_EQ(Drawn, 0);
  }
}

TEST(Metafile, PlayingEndsWhenItsPaintingPassesThePageWorkLimit) {
  // A red box, two hundred pies over the right half of the picture, then a blue box over the
  // red one: the pies paint the right half's 10 000 pixels twice each (fill and outline).
  TEmfTestFile File(200, 100);
  File.AddSolidBox(RECT{10, 10, 90, 90}, 0x0000FF);
  for (int I = 0; I < 200; ++I) File.Add(EMR_PIE, {100, 0, 200, 100, 200, 50, 100, 50});
  File.AddSolidBox(RECT{10, 10, 90, 90}, 0xFF0000);
  TMetafile M;
  Load(M, File.Bytes());

  TBitmap Whole(200, 100);
  Whole.GetCanvas()->StretchDraw(Rect(0, 0, 200, 100), &M);
  EXPECT_EQ(Whole.GetCanvas()->GetPixels(50, 50), clBlue);

  const int64_t Before = GetResourceLimit(rlPageWork);
  SetResourceLimit(rlPageWork, 100 * 10'000);
  TBitmap Cut(200, 100);
  try {
    Cut.GetCanvas()->StretchDraw(Rect(0, 0, 200, 100), &M);
    ADD_FAILURE() << "no exception";
  } catch (const ELimitExceeded& E) {
    EXPECT_NE(E.Message().find(u"more than the limit of 1000000 pixels painted while drawing a page"),
              std::u16string::npos);
    EXPECT_NE(E.Message().find(u"QD_LIMIT_PAGE_WORK=N"), std::u16string::npos);
  }
  SetResourceLimit(rlPageWork, Before);
  // What was painted before the limit stays; what came after it is not painted.
  EXPECT_EQ(Cut.GetCanvas()->GetPixels(50, 50), clRed);
  EXPECT_EQ(Cut.GetCanvas()->GetPixels(5, 5), clWhite);

  // The budget is the playback's: the same picture played again starts afresh.
  TBitmap Again(200, 100);
  Again.GetCanvas()->StretchDraw(Rect(0, 0, 200, 100), &M);
  EXPECT_EQ(Again.GetCanvas()->GetPixels(50, 50), clBlue);
}
