/*
 * Exercises bitmap loading through a context made by gfxtest::MakeContext. It covers choosing a
 * stored resolution for the draw and screen scales, redrawing when no file matches, name and type
 * checks, frame strips, decoding from memory, and bitmaps cached by hand. Fetched bitmaps are
 * shared through BitmapCache::Instance(), which can outlive a single context. Tests that count its
 * entries hold its Lock() while reading Count().
 */
#include <gtest/gtest.h>

#include "graphics/bitmap.h"
#include "tests/graphics/art/fixture_art.h"
#include "tests/graphics/test_support.h"

namespace {

using fw::gui::Bitmap;
using fw::gui::BitmapCache;

// The target scale is the product of draw and screen scale rounded up: 1.5×1 gives 2, 1.5×2 gives
// 3 and 0.5×1 gives 1. W and H stay in the 650×438 layout units, while the pixel size is those
// units times the target.
TEST(FetchBitmap, PicksTheResolutionForTheBackingScale) {
  const struct {
    float drawScale, screenScale;
    int pixelWidth, pixelHeight, scale;
  } cases[] = {
      {1.0f, 1.0f, 650, 438, 1},
      {1.5f, 1.0f, 1300, 876, 2},  // target 2: the 2× file as it is
      {2.0f, 1.0f, 1300, 876, 2},
      {1.5f, 2.0f, 1950, 1314, 3},  // target 3: no 3× file, the 2× one redrawn
      {0.5f, 1.0f, 650, 438, 1},
  };
  for (const auto& c : cases) {
    // A fresh delegate and context per case, so the count below sees only this case's fetch, as
    // the cache empties when its last context closes.
    gfxtest::TestDelegate delegate;
    auto g = gfxtest::MakeContext(delegate, c.drawScale, c.screenScale);
    Bitmap bitmap = g->FetchBitmap("fixture_back.png");
    ASSERT_FALSE(bitmap.IsNone()) << c.drawScale << "x" << c.screenScale;
    EXPECT_EQ(bitmap.W, 650);
    EXPECT_EQ(bitmap.H, 438);
    EXPECT_EQ(bitmap.api->PixelWidth(), c.pixelWidth) << c.drawScale << "x" << c.screenScale;
    EXPECT_EQ(bitmap.api->PixelHeight(), c.pixelHeight) << c.drawScale << "x" << c.screenScale;
    EXPECT_EQ(bitmap.api->Scale(), c.scale);
    EXPECT_EQ(g->FetchBitmap("fixture_back.png").api, bitmap.api);  // decoded once
    // Declared after g, so the lock is released before g is destroyed at the end of the iteration.
    std::lock_guard lock(BitmapCache::Instance().Lock());
    EXPECT_EQ(BitmapCache::Instance().Count(), 1u) << "only the target resolution is kept";
  }
}

TEST(FetchBitmap, RedrawsAnotherResolutionWhenNoFileFits) {
  gfxtest::TestDelegate delegate;
  auto g = gfxtest::MakeContext(delegate);
  // Only a 2× file exists, so it is redrawn down to 20 pixels wide. The call with a last argument
  // of 4 redraws it up to 20×4 = 80 pixels, and both keep W at 20.
  Bitmap down = g->FetchBitmap("fixture_only2x.png");  // target 1, only a 2× file
  ASSERT_FALSE(down.IsNone());
  EXPECT_EQ(down.api->Scale(), 1);
  EXPECT_EQ(down.api->PixelWidth(), 20);
  EXPECT_EQ(down.W, 20);
  Bitmap up = g->FetchBitmap("fixture_only2x.png", 1, false, 4);
  EXPECT_EQ(up.api->PixelWidth(), 80);
  EXPECT_EQ(up.W, 20);
  // The redrawing leaves the canvas drawable.
  g->FillRect({255, 0, 0, 255}, {0, 0, 10, 10});
  EXPECT_EQ(g->ReadPixel(5, 5), (fw::gui::Color{255, 0, 0, 255}));
}

// Lookup ignores the case of the name but keeps the caller's spelling in name. A file of an
// unsupported type, a missing file, the tiny fixture and a name with no extension all give a none
// bitmap, while a .JPEG file is accepted.
TEST(FetchBitmap, FindsNamesInAnyCaseAndRefusesUnsupportedTypes) {
  gfxtest::TestDelegate delegate;
  auto g = gfxtest::MakeContext(delegate);
  Bitmap mixed = g->FetchBitmap("FIXTURE_Back.PNG");
  ASSERT_FALSE(mixed.IsNone());
  EXPECT_EQ(mixed.W, 650);
  EXPECT_EQ(mixed.name, "FIXTURE_Back.PNG");
  EXPECT_TRUE(g->FetchBitmap("fixture_picture.bmp").IsNone());  // present, but not an image type
  EXPECT_TRUE(g->FetchBitmap("missing.png").IsNone());
  EXPECT_TRUE(g->FetchBitmap("fixture_tiny.png").IsNone());
  EXPECT_TRUE(g->FetchBitmap("no_extension").IsNone());
  Bitmap photo = g->FetchBitmap("fixture_photo.JPEG");
  ASSERT_FALSE(photo.IsNone());
  EXPECT_EQ(photo.W, 16);
}

TEST(FetchBitmap, DescribesFramesAndDecodesFromMemory) {
  gfxtest::TestDelegate delegate;
  auto g = gfxtest::MakeContext(delegate);
  // With kStripFrames frames, N reports 60 and each frame comes out 10×10.
  Bitmap strip = g->FetchBitmap("fixture_strip.png", fixture::kStripFrames, false);
  EXPECT_EQ(strip.N, 60);
  EXPECT_EQ(strip.FrameWidth(), 10);
  EXPECT_EQ(strip.FrameHeight(), 10);
  std::vector<unsigned char> bytes = g->LoadResourceBytes("fixture_handle.png", "PNG");
  // Bytes read from a resource decode like a file; with 2 frames, the frame width is half of W.
  // The 64 bytes of 0x42 below do not decode and give a none bitmap.
  Bitmap fromMemory = g->FetchBitmapFromMemory("handle in memory", bytes, 2, true);
  ASSERT_FALSE(fromMemory.IsNone());
  EXPECT_EQ(fromMemory.W, fixture::kHandleWidth);
  EXPECT_EQ(fromMemory.FrameWidth(), fixture::kHandleWidth / 2.0f);
  std::vector<unsigned char> garbage(64, 0x42);
  EXPECT_TRUE(g->FetchBitmapFromMemory("garbage", garbage).IsNone());
}

TEST(FetchBitmap, DrawnBitmapsCanBeCachedAndUncachedByHand) {
  gfxtest::TestDelegate delegate;
  auto g = gfxtest::MakeContext(delegate);
  auto draw = [&] {
    g->StartLayer({0, 0, 12, 8});
    g->FillRect({255, 0, 255, 0}, {0, 0, 12, 8});
    return g->EndLayer();
  };
  // draw() renders a 12×8 layer. CacheBitmap registers it under a name that FetchBitmap then
  // resolves to the same api, and it refuses a name already taken or a null layer.
  Bitmap cached = g->CacheBitmap(draw(), "drawn.png");
  ASSERT_FALSE(cached.IsNone());
  EXPECT_EQ(cached.W, 12);
  EXPECT_EQ(cached.H, 8);
  EXPECT_EQ(g->FetchBitmap("drawn.png").api, cached.api);
  EXPECT_TRUE(g->CacheBitmap(draw(), "drawn.png").IsNone());  // the name is taken
  EXPECT_TRUE(g->CacheBitmap(nullptr, "nothing.png").IsNone());

  // Uncaching succeeds once; afterwards the name no longer fetches, and a second uncache of the
  // same api reports false.
  EXPECT_TRUE(g->UncacheBitmap(cached.api));
  EXPECT_TRUE(g->FetchBitmap("drawn.png").IsNone());
  EXPECT_FALSE(g->UncacheBitmap(cached.api));
}

// Both contexts get one shared entry for the same file; it survives the first context closing and
// is gone once the second closes.
TEST(FetchBitmap, TheCacheLivesUntilTheLastContextCloses) {
  gfxtest::TestDelegate delegate;
  auto first = gfxtest::MakeContext(delegate);
  auto second = gfxtest::MakeContext(delegate);
  Bitmap shared = first->FetchBitmap("fixture_handle.png");
  EXPECT_EQ(second->FetchBitmap("fixture_handle.png").api, shared.api);
  first.reset();
  {
    // The braces release the lock before second.reset() runs.
    std::lock_guard lock(BitmapCache::Instance().Lock());
    EXPECT_EQ(BitmapCache::Instance().Count(), 1u);
  }
  second.reset();
  std::lock_guard lock(BitmapCache::Instance().Lock());
  EXPECT_EQ(BitmapCache::Instance().Count(), 0u);
}

}  // namespace
