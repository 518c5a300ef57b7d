// Image items drawn by the graphics engine: at the item position, framed with the item's pen,
// turned about their top-left corner; and the engine's own metafile items.
#include <gtest/gtest.h>

#include "gfxtesting.h"
#include "pictures.h"

using qdtest::FindPixels;
using qdtest::TBox;

namespace {

// An image item showing resource Index at (X, Y) at the picture's own size W x H.
TqdImageItem* MakeImage(int32_t Index, double X, double Y, int W, int H) {
  auto* Item = new TqdImageItem(qdRect(X, Y, X + W, Y + H));
  Item->SetWidth(W);
  Item->SetHeight(H);
  Item->SetIndexNo(Index);
  return Item;
}

TBox BoxOf(const QImage& Page, QRgb Colour) {
  return FindPixels(Page, [Colour](int, int, QRgb P) { return P == Colour; });
}

// Renders one blue 40 x 20 picture through an item that Adjust may change.
QImage RenderImage(const std::function<void(TqdImageItem*)>& Adjust) {
  TCapturingEngine Engine(160, 120);
  auto Picture = Plain(40, 20, clBlue);
  return Engine.Render([&] {
    TqdImageItem* Item = MakeImage(Engine.AddImageAsResource(Picture.get()), 50, 60, 40, 20);
    Adjust(Item);
    Engine.AddDocumentItem(Item);
  });
}

}  // namespace

TEST(TqdCustomGraphicsEngineImages, DrawnAtTheItemPositionAtItsSize) {
  const TBox Box = BoxOf(RenderImage([](TqdImageItem*) {}), qRgb(0, 0, 255));
  EXPECT_EQ(Box.Left, 50);
  EXPECT_EQ(Box.Top, 60);
  EXPECT_EQ(Box.Count, 40 * 20);
}

TEST(TqdCustomGraphicsEngineImages, FullTurnsAreDrawnUnturned) {
  const QImage Unturned = RenderImage([](TqdImageItem*) {});
  for (int32_t Inclination : {360, -720})
    EXPECT_EQ(RenderImage([&](TqdImageItem* Item) {
                Item->GetSettings()->SetInclination(Inclination);
              }),
              Unturned)
        << Inclination;
}

TEST(TqdCustomGraphicsEngineImages, FrameWidensTheBitmapAndPushesThePicture) {
  const QImage Page = RenderImage([](TqdImageItem* Item) {
    Item->GetSettings()->SetIsFrame(true);
    Item->GetPen()->SetWidth(3);
    Item->GetPen()->SetColor(clRed);
  });
  const TBox Picture = BoxOf(Page, qRgb(0, 0, 255));
  EXPECT_EQ(Picture.Left, 53);
  EXPECT_EQ(Picture.Top, 63);
  EXPECT_EQ(Picture.Count, 40 * 20);
  const TBox Frame = BoxOf(Page, qRgb(255, 0, 0));
  EXPECT_EQ(Frame.Left, 50);
  EXPECT_EQ(Frame.Top, 60);
  EXPECT_EQ(Frame.Right, 50 + 46 - 1);
  EXPECT_EQ(Frame.Bottom, 60 + 26 - 1);
}

TEST(TqdCustomGraphicsEngineImages, InclinationTurnsAboutTheTopLeftCorner) {
  // A quarter turn counterclockwise: the top edge now runs upwards from the item position.
  const TBox Box = BoxOf(RenderImage([](TqdImageItem* Item) {
                           Item->GetSettings()->SetInclination(90);
                         }),
                         qRgb(0, 0, 255));
  EXPECT_NEAR(Box.Left, 50, 1);
  EXPECT_NEAR(Box.Right, 50 + 20 - 1, 1);
  EXPECT_NEAR(Box.Top, 60 - 40, 1);
  EXPECT_NEAR(Box.Bottom, 60 - 1, 1);
}

TEST(TqdCustomGraphicsEngineImages, OnlyItemsThatCanReachThePageAreDrawn) {
  // Far beyond the page and larger than any bitmap: left undrawn, the page is still written.
  const QImage Beyond = RenderImage([](TqdImageItem* Item) {
    Item->SetX(1e6);
    Item->SetWidth(20000);
    Item->SetHeight(20000);
  });
  EXPECT_EQ(BoxOf(Beyond, qRgb(0, 0, 255)).Count, 0);
  // The corner right of the page, turned half round: the picture reaches back onto it.
  const QImage Turned = RenderImage([](TqdImageItem* Item) {
    Item->SetX(170);
    Item->GetSettings()->SetInclination(180);
  });
  EXPECT_GT(BoxOf(Turned, qRgb(0, 0, 255)).Count, 0);
}

TEST(TqdCustomGraphicsEngineImages, MetafileItemDrawsItsResource) {
  TCapturingEngine Engine(100, 100);
  auto Picture = Plain(10, 10, clLime);
  const QImage Page = Engine.Render([&] {
    auto* Item = new TqdGfxMetafileItem;
    Item->SetIndexNo(Engine.AddImageAsResource(Picture.get()));
    Item->SetX(20.5);
    Item->SetY(31.5);
    Engine.AddDocumentItem(Item);
    // A released or missing resource is skipped.
    auto* Missing = new TqdGfxMetafileItem;
    Missing->SetIndexNo(99);
    Engine.AddDocumentItem(Missing);
  });
  const TBox Box = BoxOf(Page, qRgb(0, 255, 0));
  EXPECT_EQ(Box.Left, 20);
  EXPECT_EQ(Box.Top, 32);
  EXPECT_EQ(Box.Count, 100);
}
