// Images: the sizing of image items by the image settings, the band anchor, the resource list
// (copies, indexes, errors, release), frames, direct JPEG items, and the bitmap an image item
// is drawn from, read pixel by pixel.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>

#include <qd/jpeg.h>
#include <qd/qdConsts3.h>
#include <qd/qdDocUtils.h>
#include "items_engine.h"

namespace {

// A bitmap of W x H whose pixels are Colour(X, Y).
std::unique_ptr<TBitmap> Picture(int32_t W, int32_t H,
                                 const std::function<TColor(int32_t, int32_t)>& Colour) {
  // Colour is asked once for each pixel, row by row, so tests can build pictures whose parts are
  // recognisable after cropping or scaling.
  auto Bitmap = std::make_unique<TBitmap>(W, H);
  for (int32_t Y = 0; Y < H; ++Y)
    for (int32_t X = 0; X < W; ++X) Bitmap->GetCanvas()->SetPixels(X, Y, Colour(X, Y));
  return Bitmap;
}

std::unique_ptr<TBitmap> Plain(int32_t W, int32_t H, TColor Colour = clRed) {
  return Picture(W, H, [Colour](int32_t, int32_t) { return Colour; });
}

// A graphic that cannot be copied.
class TBrokenGraphic : public TBitmap {
 public:
  // Returns the same broken type, so a copy made by creating an empty graphic and assigning to it
  // fails in Assign just as a direct assignment does.
  TGraphic* NewEmpty() const override { return new TBrokenGraphic; }
  void Assign(TPersistent*) override { throw EInvalidGraphic(u"broken"); }
};

// One sizing case: the image settings, the picture's size, the rectangle asked for and the item
// expected. Expected holds the exact edges before sizes are rounded; the test rounds them where
// the item does.
struct TSizing {
  const char* Name;
  bool AutoSize, Stretch, Keep, Center;
  int32_t SourceDPI;
  int32_t W, H;         // the graphic
  TqdRect Rect;         // requested, relative to the band
  TqdRect Expected;     // X, Y, X + Width, Y + Height of the item, relative to the band
};

TEST(CreateImageItem, SizeAndPositionFromTheImageSettings) {
  const double Screen = CPixelsPerInch;
  // Without flags a picture keeps its size only if it fits both ways: 700 x 100 in 640 x 480 is
  // too wide, so the item takes the whole rectangle. Keeping the aspect fits the tighter side: 400
  // x 100 in 100 x 10 becomes 40 x 10. In the last case 3 x 2 in 10 x 10 gives a height of 6.67,
  // stored as 7, while the top is (10 - 6.67) / 2 = 5/3, taken from the unrounded height.
  const TSizing Cases[] = {
      {"own size when smaller", false, false, false, false, -1, 300, 200, {0, 0, 640, 480},
       {0, 0, 300, 200}},
      {"rectangle when larger", false, false, false, false, -1, 800, 600, {0, 0, 640, 480},
       {0, 0, 640, 480}},
      {"rectangle when wider only", false, false, false, false, -1, 700, 100, {0, 0, 640, 480},
       {0, 0, 640, 480}},
      {"autosize at screen pixels", true, false, false, true, -1, 300, 200, {10, 20, 50, 50},
       {10, 20, 310, 220}},
      {"autosize at 192 dpi", true, false, false, false, 192, 300, 200, {10, 20, 50, 50},
       {10, 20, 10 + 300 * Screen / 192, 20 + 200 * Screen / 192}},
      {"autosize with no source resolution", true, false, false, false, 0, 30, 20, {5, 5, 6, 6},
       {5, 5, 35, 25}},
      {"stretch", false, true, false, false, -1, 50, 40, {0, 0, 100, 100}, {0, 0, 100, 100}},
      {"stretch keeping a landscape's aspect", false, true, true, false, -1, 200, 100,
       {0, 0, 100, 100}, {0, 0, 100, 50}},
      {"stretch keeping a portrait's aspect", false, true, true, false, -1, 100, 200,
       {0, 0, 100, 100}, {0, 0, 50, 100}},
      {"stretch keeping aspect, centred", false, true, true, true, -1, 200, 100,
       {0, 0, 100, 100}, {0, 25, 100, 75}},
      {"portrait centred", false, true, true, true, -1, 100, 200, {0, 0, 100, 100},
       {25, 0, 75, 100}},
      {"landscape limited by height", false, true, true, false, -1, 400, 100, {0, 0, 100, 10},
       {0, 0, 40, 10}},
      {"portrait limited by width", false, true, true, false, -1, 100, 400, {0, 0, 10, 100},
       {0, 0, 10, 40}},
      {"keep aspect alone keeps a smaller picture", false, false, true, false, -1, 50, 40,
       {0, 0, 100, 100}, {0, 0, 50, 40}},
      {"keep aspect alone fits a larger picture", false, false, true, false, -1, 300, 100,
       {0, 0, 100, 100}, {0, 0, 100, 100.0 / 3}},
      {"centred at own size", false, false, false, true, -1, 50, 40, {0, 0, 100, 100},
       {25, 30, 75, 70}},
      {"sizes rounded, centring not", false, true, true, true, -1, 3, 2, {0, 0, 10, 10},
       {0, 5.0 / 3, 10, 5.0 / 3 + 7}},
  };
  for (const TSizing& C : Cases) {
    // The band starts at (7, 7) here, so a position that left out the band's origin would be off
    // by 7 in every case.
    TItemsEngine Engine(1000, 1000, 7);
    TqdImageSettings* S = Engine.GetImageSettings();
    S->SetAutoSize(C.AutoSize);
    S->SetStretch(C.Stretch);
    S->SetKeepAspectRatio(C.Keep);
    S->SetCenter(C.Center);
    S->SetSourceDPI(C.SourceDPI);
    Engine.BeginDoc();
    auto Graphic = Plain(C.W, C.H);
    Engine.DrawImage(C.Rect, Graphic.get());
    ASSERT_EQ(Engine.Items().size(), 1u) << C.Name;
    auto* Item = Engine.Item<TqdImageItem>(0);
    ASSERT_NE(Item, nullptr);
    // The sizes of the non-automatic cases are whole pixels.
    const double Width = C.AutoSize ? C.Expected.Right - C.Expected.Left
                                    : std::nearbyint(C.Expected.Right - C.Expected.Left);
    // Rounded to the nearest whole pixel, so 100 / 3 is expected as 33. This also removes the tiny
    // error of subtracting 5/3 from 5/3 + 7.
    const double Height = C.AutoSize ? C.Expected.Bottom - C.Expected.Top
                                     : std::nearbyint(C.Expected.Bottom - C.Expected.Top);
    EXPECT_DOUBLE_EQ(Item->GetX(), C.Expected.Left + 7) << C.Name;
    EXPECT_DOUBLE_EQ(Item->GetY(), C.Expected.Top + 7) << C.Name;
    EXPECT_DOUBLE_EQ(Item->GetWidth(), Width) << C.Name;
    EXPECT_DOUBLE_EQ(Item->GetHeight(), Height) << C.Name;
    // The display rectangle follows the item only with automatic size. Otherwise it stays the
    // rectangle asked for, moved to the band: a 300 x 200 picture in 640 x 480 still has a display
    // rectangle of 640 x 480.
    const TqdRect Display = C.AutoSize ? qdRect(C.Expected.Left + 7, C.Expected.Top + 7,
                                                C.Expected.Right + 7, C.Expected.Bottom + 7)
                                       : qdRect(C.Rect.Left + 7, C.Rect.Top + 7,
                                                C.Rect.Right + 7, C.Rect.Bottom + 7);
    EXPECT_EQ(Item->GetDisplayRect(), Display) << C.Name;
    EXPECT_EQ(Item->GetIndexNo(), 0);
    EXPECT_EQ(Item->GetSettings()->GetStretch(), C.Stretch);
    Engine.EndDoc();
  }
}

TEST(CreateImageItem, ARectangleGivenRightToLeftIsNormalisedButAnchoredAtItsLeft) {
  TItemsEngine Engine(200, 100);
  Engine.BeginDoc();
  auto Graphic = Plain(10, 10);
  Engine.DrawImage(qdRect(100, 40, 50, 0), Graphic.get());
  Engine.DrawImage(qdRect(250, 0, 150, 40), Graphic.get());
  // The second rectangle would begin at 150 once normalised, which is on the 200 pixel page, but
  // its given left edge of 250 is not, so no item is recorded for it.
  ASSERT_EQ(Engine.Items().size(), 1u);
  auto* Item = Engine.Item<TqdImageItem>(0);
  EXPECT_EQ(Item->GetX(), 50);
  EXPECT_EQ(Item->GetY(), 0);
  EXPECT_EQ(Item->GetDisplayRect(), qdRect(50, 0, 100, 40));
  // The picture keeps its own 10 pixels, because the normalised rectangle of 50 x 40 is larger.
  EXPECT_EQ(Item->GetWidth(), 10);
  Engine.EndDoc();
}

TEST(DrawImage, AtAPointTakesThePicturesSizeAtTheInputResolution) {
  TItemsEngine Engine;
  Engine.BeginDoc();
  auto Graphic = Plain(64, 48);
  Engine.DrawImage(5, 6, Graphic.get());
  // At twice the screen resolution across and four times down, the point (8, 8) becomes (4, 2) and
  // the 64 x 48 picture 32 x 12, which gives the rectangle (4, 2) to (36, 14).
  Engine.SetInputXRes(2 * CPixelsPerInch);
  Engine.SetInputYRes(4 * CPixelsPerInch);
  Engine.DrawImage(8, 8, Graphic.get());
  Engine.SetMeasurementUnit(muInches);
  Engine.DrawImage(1, 1, Graphic.get());
  ASSERT_EQ(Engine.Items().size(), 3u);
  auto* Own = Engine.Item<TqdImageItem>(0);
  EXPECT_EQ(Own->GetDisplayRect(), qdRect(5, 6, 69, 54));
  EXPECT_EQ(Own->GetWidth(), 64);
  EXPECT_EQ(Own->GetHeight(), 48);
  auto* Scaled = Engine.Item<TqdImageItem>(1);
  EXPECT_EQ(Scaled->GetDisplayRect(), qdRect(4, 2, 36, 14));
  EXPECT_EQ(Scaled->GetWidth(), 32) << "a larger picture is shown at the rectangle's size";
  auto* Inches = Engine.Item<TqdImageItem>(2);
  // In inches the position follows the unit, so 1 is one inch of screen pixels, while the
  // picture's size still follows the input resolution set above and stays 32 pixels wide.
  EXPECT_DOUBLE_EQ(Inches->GetX(), CPixelsPerInch);
  EXPECT_DOUBLE_EQ(Inches->GetDisplayRect().Right, CPixelsPerInch + 32);
  Engine.EndDoc();
}

TEST(DrawImage, EveryCallAddsItsOwnCopyOfTheGraphic) {
  TItemsEngine Engine(200, 200);
  Engine.BeginDoc();
  auto Photo = std::make_unique<TJPEGImage>();
  {
    // The bitmap lives only in this block, so the JPEG image has to hold its own pixels by the
    // time it is drawn.
    auto Pixels = Plain(16, 8, clBlue);
    Photo->Assign(Pixels.get());
  }
  Engine.DrawImage(qdRect(0, 0, 50, 50), Photo.get());
  Engine.DrawImage(qdRect(300, 0, 350, 50), Photo.get());  // outside: no item, but a resource
  Engine.DrawImage(qdRect(10, 10, 50, 50), Photo.get());
  Photo.reset();  // the caller may free its graphic at once
  ASSERT_EQ(Engine.Items().size(), 2u);
  EXPECT_EQ(Engine.Item<TqdImageItem>(0)->GetIndexNo(), 0);
  // The call outside the page recorded no item but used up index 1, so the third call's copy is
  // number 2. Item positions and resource indexes therefore need not agree.
  EXPECT_EQ(Engine.Item<TqdImageItem>(1)->GetIndexNo(), 2);
  for (int32_t I = 0; I < 3; ++I) {
    auto* Copy = dynamic_cast<TJPEGImage*>(Engine.GetGraphicResource(I));
    ASSERT_NE(Copy, nullptr) << "a JPEG image stays a JPEG image";
    EXPECT_EQ(Copy->GetWidth(), 16);
  }
  // Two calls with the same graphic share nothing: each has its own copy. Indexes past the end or
  // below zero give null.
  EXPECT_NE(Engine.GetGraphicResource(0), Engine.GetGraphicResource(2));
  EXPECT_EQ(Engine.GetGraphicResource(3), nullptr);
  EXPECT_EQ(Engine.GetGraphicResource(-1), nullptr);
  Engine.EndDoc();
}

TEST(DrawImage, AResourceIsPlacedByIndexOnlyWhileItIsAGraphic) {
  TItemsEngine Engine;
  Engine.BeginDoc();
  auto Graphic = Plain(10, 10);
  EXPECT_EQ(Engine.AddImageAsResource(Graphic.get()), 0);
  TMemoryStream Bytes;
  Bytes.WriteBuffer("\xff\xd8", 2);
  Engine.DrawJPEGDirect(qdRect(0, 0, 10, 10), 1, 1, &Bytes);  // index 1, a stream
  // A literal 0 is an int, so this picks the overload taking an index and not the one taking a
  // graphic pointer.
  Engine.DrawImage(qdRect(0, 0, 20, 20), 0);
  // Index 1 is a stream, 2 was never added and -1 is out of range; each of these calls is ignored
  // without an error and adds no item.
  Engine.DrawImage(qdRect(0, 0, 20, 20), 1);
  Engine.DrawImage(qdRect(0, 0, 20, 20), 2);
  Engine.DrawImage(qdRect(0, 0, 20, 20), -1);
  Engine.DrawImage(qdRect(20, 0, 40, 20), 0);
  ASSERT_EQ(Engine.Items().size(), 3u) << "the stream item and two image items";
  EXPECT_EQ(Engine.Item<TqdImageItem>(1)->GetIndexNo(), 0);
  EXPECT_EQ(Engine.Item<TqdImageItem>(2)->GetX(), 20);
  // Items already recorded stay in the list after the release; only new drawing by index stops, so
  // the count remains 3.
  Engine.FreeImageResourceList();
  Engine.DrawImage(qdRect(0, 0, 20, 20), 0);
  EXPECT_EQ(Engine.Items().size(), 3u) << "a released resource is not shown";
  Engine.EndDoc();
}

TEST(AddImageAsResource, SetsTheReusePreference) {
  TItemsEngine Engine;
  Engine.BeginDoc();
  auto Graphic = Plain(4, 4);
  // The second argument is written to the preferences and stays there until the next call, which
  // sets it to true by default.
  Engine.AddImageAsResource(Graphic.get(), false);
  EXPECT_FALSE(Engine.GetPreferences()->GetUseImagesAsResources());
  Engine.DrawImage(qdRect(0, 0, 4, 4), Graphic.get());
  EXPECT_FALSE(Engine.GetPreferences()->GetUseImagesAsResources()) << "DrawImage keeps it";
  // Index 0 came from the first call and 1 from DrawImage, so this copy is number 2.
  EXPECT_EQ(Engine.AddImageAsResource(Graphic.get()), 2);
  EXPECT_TRUE(Engine.GetPreferences()->GetUseImagesAsResources());
  Engine.EndDoc();
}

TEST(AddImageAsResource, AGraphicThatCannotBeCopiedIsReported) {
  TBrokenGraphic Broken;
  {
    // Without an error handler the failure reaches the caller as an exception. Both a graphic that
    // cannot be copied and a null one are reported as EUnsupportedGraphics, and no item is left
    // behind.
    TItemsEngine Engine;
    Engine.BeginDoc();
    EXPECT_THROW(Engine.AddImageAsResource(&Broken), EUnsupportedGraphics);
    EXPECT_THROW(Engine.DrawImage(qdRect(0, 0, 10, 10), nullptr), EUnsupportedGraphics);
    EXPECT_TRUE(Engine.Items().empty());
    Engine.EndDoc();
  }
  TItemsEngine Engine;
  std::vector<std::u16string> Messages;
  // With a handler set, the same failure goes to it and nothing is thrown: adding returns -1 and
  // drawing records no item. The handler gets the exception by reference, so its real type can
  // still be tested.
  Engine.SetOnErrorMessage([&Messages](TqdCustomDocumentEngine*, const Exception& E) {
    EXPECT_NE(dynamic_cast<const EUnsupportedGraphics*>(&E), nullptr);
    Messages.push_back(E.Message());
  });
  Engine.BeginDoc();
  EXPECT_EQ(Engine.AddImageAsResource(&Broken), -1);
  Engine.DrawImage(qdRect(0, 0, 10, 10), &Broken);
  Engine.DrawImage(1, 1, &Broken);
  EXPECT_TRUE(Engine.Items().empty());
  // One message for each of the three failed calls above.
  EXPECT_EQ(Messages, std::vector<std::u16string>(3, u"Unknown Graphics format"));
  auto Good = Plain(2, 2);
  EXPECT_EQ(Engine.AddImageAsResource(Good.get()), 0) << "failures leave no entry";
  Engine.EndDoc();
}

TEST(AddImageAsResource, NothingWithoutADocumentOrTheImageFeature) {
  auto Graphic = Plain(4, 4);
  TItemsEngine Engine;
  // With no document open, adding returns -1 and drawing does nothing, in both cases without an
  // exception.
  EXPECT_EQ(Engine.AddImageAsResource(Graphic.get()), -1);
  Engine.DrawImage(qdRect(0, 0, 4, 4), Graphic.get());
  Engine.BeginDoc();
  // Leaving out irImage turns off image items of every kind used here, at a rectangle, at a point
  // and as a stream.
  Engine.SetItemsToRender(TqdItemsToRender{irText, irShape});
  Engine.DrawImage(qdRect(0, 0, 4, 4), Graphic.get());
  Engine.DrawImage(0, 0, Graphic.get());
  TMemoryStream Bytes;
  Engine.DrawJPEGDirect(qdRect(0, 0, 4, 4), 4, 4, &Bytes);
  EXPECT_TRUE(Engine.Items().empty());
  // Index 0 also shows that none of the drawing calls above left a resource behind.
  EXPECT_EQ(Engine.AddImageAsResource(Graphic.get()), 0) << "a resource needs no irImage";
  // The capabilities are stricter than the items to render: without the image capability not even
  // a resource can be added.
  Engine.SetCapabilities(TqdCapabilities{ckText, ckShape});
  EXPECT_EQ(Engine.AddImageAsResource(Graphic.get()), -1);
  Engine.EndDoc();
}

// Two settings decide together. A resource is gone on page two only if pages are processed one by
// one and images are not kept as resources; either condition alone keeps it.
TEST(ImageResources, ReleasedAfterEachPageOnlyWhenNotKeptAsResources) {
  struct Case {
    bool EachPage, Resources, KeptForPageTwo;
  } Cases[] = {{true, false, false}, {true, true, true}, {false, false, true}};
  for (const Case& C : Cases) {
    TItemsEngine Engine;
    Engine.GetPreferences()->SetProcessAfterEachPage(C.EachPage);
    Engine.BeginDoc();
    auto Graphic = Plain(4, 4);
    // This call stores C.Resources in the preferences, so it must come before NewPage, which ends
    // page one.
    Engine.AddImageAsResource(Graphic.get(), C.Resources);
    Engine.DrawImage(qdRect(0, 0, 4, 4), 0);
    Engine.NewPage();
    Engine.DrawImage(qdRect(0, 0, 4, 4), 0);
    EXPECT_EQ(Engine.GetGraphicResource(0) != nullptr, C.KeptForPageTwo) << C.EachPage;
    Engine.EndDoc();
    // The log is read after EndDoc, so page two has been written whether pages were processed one
    // by one or not.
    const auto& L = Engine.Log;
    const bool ShownOnTwo = std::find(L.begin(), L.end(), "Image 2 content 0") != L.end();
    EXPECT_EQ(ShownOnTwo, C.KeptForPageTwo) << C.EachPage << C.Resources;
  }
}

TEST(CreateImageItem, FrameAndPenOnlyWhenFramed) {
  TItemsEngine Engine;
  Engine.SetMeasurementUnit(muInches);
  // The margin is given and read back in inches, but the recorded item must hold it in pixels: 1
  // becomes CPixelsPerInch.
  Engine.GetFrame()->SetInternalMargin(qdRect(1, 1, 1, 1));
  EXPECT_EQ(Engine.GetFrame()->GetInternalMargin(), qdRect(1, 1, 1, 1));
  Engine.GetFrame()->SetIsTop(false);
  Engine.GetPen()->SetWidth(3);
  Engine.GetPen()->SetColor(clBlue);
  Engine.GetBrush()->SetColor(clYellow);
  Engine.BeginDoc();
  auto Graphic = Plain(4, 4);
  Engine.DrawImage(qdRect(0, 0, 1, 1), Graphic.get());
  // An item takes the settings of the moment it is drawn, so turning the frame on here does not
  // touch the item recorded before.
  Engine.GetImageSettings()->SetIsFrame(true);
  Engine.DrawImage(qdRect(0, 0, 1, 1), Graphic.get());
  ASSERT_EQ(Engine.Items().size(), 2u);
  // An unframed image keeps a default frame and a pen of width 1, whatever the engine's are, yet
  // it does take the engine's brush.
  auto* Unframed = Engine.Item<TqdImageItem>(0);
  EXPECT_TRUE(Unframed->GetFrame()->GetIsTop());
  EXPECT_EQ(Unframed->GetFrame()->GetInternalMargin(), TqdRect());
  EXPECT_EQ(Unframed->GetPen()->GetWidth(), 1);
  EXPECT_EQ(Unframed->GetBrush()->GetColor(), clYellow);
  auto* Framed = Engine.Item<TqdImageItem>(1);
  const double P = CPixelsPerInch;
  EXPECT_EQ(Framed->GetFrame()->GetInternalMargin(), qdRect(P, P, P, P)) << "native units";
  EXPECT_FALSE(Framed->GetFrame()->GetIsTop());
  EXPECT_EQ(Framed->GetPen()->GetWidth(), 3);
  EXPECT_EQ(Framed->GetPen()->GetColor(), clBlue);
  EXPECT_TRUE(Framed->GetSettings()->GetIsFrame());
  Engine.EndDoc();
}

// ---------------------------------------------------------------------------------------------
// Direct JPEG
// ---------------------------------------------------------------------------------------------

TEST(DrawJPEGDirect, RecordsTheBytesWhereTheyAreGiven) {
  TItemsEngine Engine(200, 100, 10);
  Engine.BeginDoc();
  TMemoryStream Bytes;
  // Writing leaves the stream at its end. The item must still get all 9 bytes, so recording cannot
  // start from the current position.
  Bytes.WriteBuffer("\xff\xd8\xff\xe0 data", 9);  // the position is at the end
  // The rectangle runs right to left, starts beyond the 200 pixel page and ignores the margin of
  // 10. The item keeps it as given: X stays 300, and only the width is made positive, |250 - 300|
  // = 50.
  Engine.DrawJPEGDirect(qdRect(300, 40, 250, 0), 640, 480, &Bytes);
  ASSERT_EQ(Engine.Items().size(), 1u) << "neither moved to the band nor tested against it";
  auto* Item = Engine.Item<TqdImageStream>(0);
  ASSERT_NE(Item, nullptr);
  EXPECT_EQ(Item->GetX(), 300);
  EXPECT_EQ(Item->GetY(), 40);
  EXPECT_EQ(Item->GetWidth(), 50);
  EXPECT_EQ(Item->GetDisplayRect(), qdRect(300, 40, 250, 0));
  // The picture's size comes from the arguments; these 9 bytes are no complete JPEG that could
  // supply it.
  EXPECT_EQ(Item->GetImageWidth(), 640);
  EXPECT_EQ(Item->GetImageHeight(), 480);
  ASSERT_EQ(Item->GetStream()->GetSize(), 9);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(Item->GetStream()->GetMemory()), 9),
            std::string("\xff\xd8\xff\xe0 data", 9));
  // The stream takes a place in the same numbering as the graphics, though asking for a graphic at
  // that index gives null.
  EXPECT_EQ(Item->GetIndexNo(), 0);
  EXPECT_EQ(Engine.GetGraphicResource(0), nullptr) << "a stream is no graphic";
  Engine.EndDoc();
  EXPECT_NE(std::find(Engine.Log.begin(), Engine.Log.end(), "ImageStream 1 content"),
            Engine.Log.end());
}

TEST(DrawJPEGDirect, FromAGraphicRecordsWhatItSaves) {
  TItemsEngine Engine;
  Engine.BeginDoc();
  TJPEGImage Photo;
  auto Pixels = Plain(20, 10, clLime);
  Photo.Assign(Pixels.get());
  Engine.DrawJPEGDirect(qdRect(0, 0, 20, 10), &Photo);
  ASSERT_EQ(Engine.Items().size(), 1u);
  auto* Item = Engine.Item<TqdImageStream>(0);
  EXPECT_EQ(Item->GetImageWidth(), 20);
  EXPECT_EQ(Item->GetImageHeight(), 10);
  TMemoryStream Saved;
  Photo.SaveToStream(&Saved);
  // The sizes are compared first because std::equal reads as many bytes from the item's stream as
  // the saved one holds.
  ASSERT_EQ(Item->GetStream()->GetSize(), Saved.GetSize());
  EXPECT_TRUE(std::equal(Saved.GetMemory(), Saved.GetMemory() + Saved.GetSize(),
                         Item->GetStream()->GetMemory()));
  TJPEGImage Decoded;
  // Rewound so that loading starts at the first byte of the image.
  Item->GetStream()->SetPosition(0);
  Decoded.LoadFromStream(Item->GetStream());
  EXPECT_EQ(Decoded.GetWidth(), 20);
  Engine.EndDoc();
}

// ---------------------------------------------------------------------------------------------
// The bitmap of an image item
// ---------------------------------------------------------------------------------------------

class ImageBitmap : public ::testing::Test {
 protected:
  // Records Graphic in Rect with the given settings and returns the item's bitmap.
  std::unique_ptr<TBitmap> Make(TGraphic* Graphic, const TqdRect& Rect,
                                const std::function<void(TqdImageSettings*)>& Settings = {}) {
    // The settings belong to the engine and are not restored, so a later call in the same test
    // adds to those of an earlier one.
    if (Settings) Settings(Engine.GetImageSettings());
    Engine.DrawImage(Rect, Graphic);
    // Takes the last item, so the call must really have recorded one: the rectangle has to reach
    // the page and the graphic must be copyable.
    Item = Engine.Item<TqdImageItem>(Engine.Items().size() - 1);
    // The caller owns the returned bitmap, which is why it goes straight into a unique_ptr.
    return std::unique_ptr<TBitmap>(Engine.GetImageAsBitmap(Item));
  }
  void SetUp() override {
    // Yellow occurs in none of the test pictures, so a yellow pixel in a result can only come from
    // the brush.
    Engine.GetBrush()->SetColor(clYellow);
    Engine.BeginDoc();
  }
  // GoogleTest runs this even when an ASSERT ends the test early, so the document is closed in
  // either case.
  void TearDown() override { Engine.EndDoc(); }
  static TColor At(TBitmap* B, int32_t X, int32_t Y) { return B->GetCanvas()->GetPixels(X, Y); }
  TItemsEngine Engine;
  // The item of the latest Make call. It belongs to the engine's document and is not freed here.
  TqdImageItem* Item = nullptr;
};

TEST_F(ImageBitmap, ALargerPictureIsCroppedAndTheRestIsBrush) {
  // The poster's case: a picture wider than the rectangle and less high.
  auto Photo = Picture(30, 4, [](int32_t X, int32_t) { return X < 10 ? clRed : clBlue; });
  // A width of 30 exceeds 20, so the bitmap takes the whole 20 x 10 rectangle. The picture is not
  // scaled: its columns 20 to 29 are lost, and rows 4 to 9, below its height of 4, show the brush.
  auto B = Make(Photo.get(), qdRect(0, 0, 20, 10));
  ASSERT_EQ(B->GetWidth(), 20);
  ASSERT_EQ(B->GetHeight(), 10);
  EXPECT_EQ(At(B.get(), 0, 0), clRed);
  EXPECT_EQ(At(B.get(), 9, 3), clRed);
  EXPECT_EQ(At(B.get(), 19, 3), clBlue);
  EXPECT_EQ(At(B.get(), 0, 4), clYellow);
  EXPECT_EQ(At(B.get(), 19, 9), clYellow);
  EXPECT_FALSE(B->GetTransparent());
}

TEST_F(ImageBitmap, StretchScalesThePicture) {
  auto Photo = Picture(2, 2, [](int32_t X, int32_t) { return X == 0 ? clRed : clBlue; });
  auto B = Make(Photo.get(), qdRect(0, 0, 10, 6), [](TqdImageSettings* S) { S->SetStretch(true); });
  ASSERT_EQ(B->GetWidth(), 10);
  ASSERT_EQ(B->GetHeight(), 6);
  // Enlarged smoothly: pixels whose centres lie within half a source pixel of the picture's
  // sides keep its colours, and between the two source centres (at 2.5 and 7.5) the colours
  // blend by nearness: pixel 4's centre is 0.4 of the way from red to blue.
  EXPECT_EQ(At(B.get(), 1, 1), clRed);
  EXPECT_EQ(At(B.get(), 2, 5), clRed);
  EXPECT_EQ(At(B.get(), 7, 0), clBlue);
  EXPECT_EQ(At(B.get(), 9, 5), clBlue);
  // Pixel 4 has its centre at 4.5, and (4.5 - 2.5) / 5 = 0.4, so red is 255 x 0.6 = 153 and blue
  // is 255 x 0.4 = 102.
  EXPECT_EQ(At(B.get(), 4, 3), RGB(153, 0, 102));
}

TEST_F(ImageBitmap, AutoSizeScalesToTheSourceResolution) {
  auto Photo = Picture(8, 4, [](int32_t X, int32_t) { return X < 4 ? clRed : clBlue; });
  // The 1 x 1 rectangle only gives the position. At twice the screen resolution the 8 x 4 picture
  // comes out as 4 x 2.
  auto B = Make(Photo.get(), qdRect(0, 0, 1, 1), [](TqdImageSettings* S) {
    S->SetAutoSize(true);
    S->SetSourceDPI(CPixelsPerInch * 2);
  });
  ASSERT_EQ(B->GetWidth(), 4);
  ASSERT_EQ(B->GetHeight(), 2);
  EXPECT_EQ(At(B.get(), 0, 0), clRed);
  EXPECT_EQ(At(B.get(), 3, 1), clBlue);
}

TEST_F(ImageBitmap, KeepAspectRatioCutsTheFittedSizeCentredOrFromTheCorner) {
  // 200 x 100, red on the left half: fitted to 100 x 50 but cut, not scaled.
  auto Photo = Picture(200, 100, [](int32_t X, int32_t) { return X < 100 ? clRed : clBlue; });
  auto Corner = Make(Photo.get(), qdRect(0, 0, 100, 100),
                     [](TqdImageSettings* S) { S->SetKeepAspectRatio(true); });
  ASSERT_EQ(Corner->GetWidth(), 100);
  ASSERT_EQ(Corner->GetHeight(), 50);
  // Cut from the top-left corner, the bitmap shows source columns 0 to 99, all of them red; a
  // scaled picture would be blue here.
  EXPECT_EQ(At(Corner.get(), 99, 49), clRed);
  // Keeping the aspect is still on from the first call, so this adds centring to it. The cut now
  // starts at source column (200 - 100) / 2 = 50, and the change of colour at column 100 falls
  // between bitmap columns 49 and 50.
  auto Centred = Make(Photo.get(), qdRect(0, 0, 100, 100),
                      [](TqdImageSettings* S) { S->SetCenter(true); });
  EXPECT_EQ(Item->GetY(), 25);
  ASSERT_EQ(Centred->GetWidth(), 100);
  EXPECT_EQ(At(Centred.get(), 49, 0), clRed);
  EXPECT_EQ(At(Centred.get(), 50, 49), clBlue);
}

TEST_F(ImageBitmap, TransparentLeavesTheBrushColourOut) {
  auto Photo = Picture(4, 2, [](int32_t X, int32_t) { return X < 2 ? clWhite : clBlack; });
  auto B = Make(Photo.get(), qdRect(0, 0, 4, 2), [](TqdImageSettings* S) {
    S->SetTransparent(true);
    S->SetImagePixelFormat(pf32bit);
  });
  // The fixed mode ties transparency to the stored colour, the brush's yellow, instead of to a
  // pixel of the bitmap.
  EXPECT_TRUE(B->GetTransparent());
  EXPECT_EQ(B->GetTransparentMode(), tmFixed);
  EXPECT_EQ(B->GetTransparentColor(), clYellow);
  EXPECT_EQ(B->GetPixelFormat(), pf32bit);
  // White combined with the brush gives the brush colour, which is left unpainted.
  EXPECT_EQ(At(B.get(), 0, 0), clYellow);
  EXPECT_EQ(At(B.get(), 3, 1), clBlack);
}

TEST_F(ImageBitmap, NoBitmapOnceTheResourceIsReleased) {
  auto Photo = Plain(4, 4);
  auto B = Make(Photo.get(), qdRect(0, 0, 4, 4));
  EXPECT_NE(B, nullptr);
  // The item stays in the document, but the graphic it refers to by index is gone, so the result
  // is null. Code that draws image items has to allow for that.
  Engine.FreeImageResourceList();
  EXPECT_EQ(Engine.GetImageAsBitmap(Item), nullptr);
}

}  // namespace
