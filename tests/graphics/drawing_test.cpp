/*
 * Tests the Cairo-backed drawing context by building a fresh context per case through
 * gfxtest::MakeContext, drawing into it, and reading pixels back with PixelAt (packed 0xAARRGGBB
 * at pixel positions) or ReadPixel (an unpremultiplied Color at points). The fixture editor case
 * lays out real controls, paints a whole frame at three scales and compares sampled pixels against
 * fixture_art colours. The remaining cases each isolate one area: memory layout, bitmap copying,
 * blend modes against a Porter-Duff reference, text metrics, shapes, gradients, data lines, drop
 * shadows and font registration.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <limits>
#include <utility>
#include <vector>

#include "graphics/bitmap_controls.h"
#include "graphics/cairo/graphics_cairo.h"
#include "graphics/text_control.h"
#include "tests/graphics/art/fixture_art.h"
#include "tests/graphics/test_support.h"

namespace {

using fw::gui::Bitmap;
using fw::gui::Blend;
using fw::gui::Color;
using fw::gui::Rect;
using gfxtest::PixelAt;

// The fixture editor: background, a horizontal slider at half, a switch that is on,
// a rotating knob and a text line.
void LayOutFixture(fw::gui::Graphics& g) {
  // A TextControl only draws with a registered font: an unknown font name measures 0 and leaves
  // the surface untouched, as the text-sizing test below checks.
  g.RegisterFont("Roboto-Regular", "Roboto-Regular.ttf");
  g.SetBackgroundImage("fixture_back.png");
  Bitmap handle = g.FetchBitmap("fixture_handle.png");
  // The handle bitmap is reused by the knob below, and an empty Bitmap is passed where the slider
  // could take a second bitmap.
  auto* slider = g.AddControl(std::make_unique<fw::gui::BitmapSliderControl>(
      100.0f, 300.0f, 220.0f, handle, Bitmap{}, 0, fw::gui::kHorizontal));
  // Half of the 200 points of travel (220 minus the 20-point handle) puts the handle's left edge
  // at 100 + 100 = 200.
  slider->SetValueFromHost(0.5);
  auto* sw = g.AddControl(std::make_unique<fw::gui::BitmapSwitchControl>(
      400.0f, 100.0f, g.FetchBitmap("fixture_check.png", 2, false), -1));
  sw->SetValueFromHost(1.0);
  // A knob spanning −90…90 degrees at its default value 0 is drawn turned by −90°, which is the
  // orientation the pixel checks below expect.
  g.AddControl(
      std::make_unique<fw::gui::BitmapKnobRotaterControl>(500.0f, 300.0f, handle, 3, -90.0, 90.0));
  fw::gui::TextStyle style;
  style.color = {255, 255, 255, 255};
  g.AddControl(
      std::make_unique<fw::gui::TextControl>(Rect{20, 20, 300, 60}, "Halvern 4.1.2", style));
}

TEST(Drawing, TheFixtureEditorPaintsTheExpectedPixelsAt1xAnd2x) {
  // Each scale gets its own context and its own snapshot, named from scale × 10 (10, 15, 20).
  for (float scale : {1.0f, 1.5f, 2.0f}) {
    gfxtest::TestDelegate delegate;
    auto g = gfxtest::MakeContext(delegate, scale);
    LayOutFixture(*g);
    ASSERT_TRUE(g->Frame());
    gfxtest::Snapshot(*g, "fixture_editor_" + std::to_string(static_cast<int>(scale * 10)));
    if (scale == 1.5f) continue;  // looked at, not pinned: 1.5 resamples the 2× art
    // Converts a point to a pixel by scaling and truncating: (200.5, 300.5) becomes (401, 601) at
    // 2× and (200, 300) at 1×.
    auto at = [&](float x, float y) {
      return PixelAt(*g, static_cast<int>(x * scale), static_cast<int>(y * scale));
    };
    SCOPED_TRACE(scale);
    EXPECT_EQ(at(10, 400), fixture::kBackLeft);
    EXPECT_EQ(at(640, 400), fixture::kBackRight);
    // Slider: track 100…320, the 20-point handle at half travel spans 200…220.
    EXPECT_EQ(at(210, 305), fixture::kHandle);
    // The handle's very first pixel at either scale, so the handle must begin exactly at point
    // 200.
    EXPECT_EQ(at(200.5f, 300.5f), fixture::kHandle);
    // One point on either side of the 200…220 span must show the background again.
    EXPECT_EQ(at(199, 305), fixture::kBackLeft);
    EXPECT_EQ(at(221, 305), fixture::kBackLeft);
    // Switch on: its second frame.
    EXPECT_EQ(at(408, 108), fixture::kCheck);
    EXPECT_EQ(at(417, 108), fixture::kBackRight);
    // Knob at value 0 turned by −90°: the 20 × 10 handle stands upright around (510, 305),
    // within the knob's own bounds (500…520 × 300…310).
    EXPECT_EQ(at(510, 308), fixture::kHandle);
    EXPECT_EQ(at(503, 305), fixture::kBackRight);
    EXPECT_EQ(at(510, 312), fixture::kBackRight);
    // Only the 2× background has the one-pixel stripe at pixel column 101.
    uint32_t stripe = PixelAt(*g, 101, 200);
    EXPECT_EQ(stripe, scale == 2.0f ? fixture::kStripe2x : fixture::kBackLeft);
    EXPECT_EQ(PixelAt(*g, 102, 200), fixture::kBackLeft);
    // Text: some white ink inside its line, none far from it.
    int ink = 0;
    // 240 samples along the middle of the 20…60 text line; blue is the low byte of the packed
    // pixel, so bright blue marks white ink.
    for (float x = 100; x < 220; x += 0.5f)
      ink += (at(x, 40) & 0xff) > 0xc0;
    EXPECT_GT(ink, 10);
    // Point 70 lies below the text control's bounds, so nothing may be painted there.
    EXPECT_EQ(at(150, 70), fixture::kBackLeft);
  }
}

// Color is given as alpha, red, green, blue; the bytes in memory come out as blue, green, red,
// alpha with each colour multiplied by alpha.
TEST(Drawing, PixelsArePremultipliedBgraInMemory) {
  gfxtest::TestDelegate delegate;
  auto g = gfxtest::MakeContext(delegate);
  // Alpha 128, red 255, green 0, blue 64, over a context that starts fully transparent.
  g->FillRect({128, 255, 0, 64}, {0, 0, 10, 10});
  // Pixel (5, 5): row 5 begins at 5 × RowBytes, which may be wider than the visible pixels, and
  // each pixel takes 4 bytes.
  const uint8_t* p = g->PixelData() + 5 * g->RowBytes() + 5 * 4;
  EXPECT_NEAR(p[0], 32, 1);   // blue, premultiplied: 64 × 128/255
  EXPECT_EQ(p[1], 0);         // green
  EXPECT_NEAR(p[2], 128, 1);  // red, premultiplied
  EXPECT_EQ(p[3], 128);       // alpha
  // ReadPixel undoes the premultiplication, 128 × 255 / 128 giving 255 for red, with a little
  // rounding loss allowed.
  Color back = g->ReadPixel(5, 5);
  EXPECT_EQ(back.A, 128);
  EXPECT_NEAR(back.R, 255, 2);
}

TEST(Drawing, ABitmapFrameAtItsOwnResolutionIsCopiedPixelForPixel) {
  gfxtest::TestDelegate delegate;
  // At scale 2 the 2× background matches the context, so no resampling should happen.
  auto g = gfxtest::MakeContext(delegate, 2.0f);
  Bitmap back = g->FetchBitmap("fixture_back.png");
  ASSERT_EQ(back.api->Scale(), 2);
  // Destination points 10…60 are pixels 20…119; a source offset of 25 points is pixel column 50 of
  // the bitmap.
  g->DrawBitmapFrame(back, {10, 10, 60, 60}, 25, 0);  // source points 25…75: the stripe at 50.5
  cairo_surface_t* source = static_cast<fw::gui::CairoBitmap*>(back.api)->Surface();
  // Cairo requires a flush before the image data is read directly, so any pending drawing on the
  // surface is completed first.
  cairo_surface_flush(source);
  const uint8_t* src = cairo_image_surface_get_data(source);
  int srcStride = cairo_image_surface_get_stride(source);
  int mismatches = 0;
  for (int y = 0; y < 100; ++y) {
    for (int x = 0; x < 100; ++x) {
      // Source column 50 + x maps to destination column 20 + x; the expected value is forced
      // opaque, so every copied pixel must have full alpha.
      uint32_t expected = reinterpret_cast<const uint32_t*>(src + y * srcStride)[50 + x];
      mismatches += PixelAt(*g, 20 + x, 20 + y) != (expected | 0xff000000u);
    }
  }
  EXPECT_EQ(mismatches, 0);
  // Destination column 71 is source column 101, the stripe.
  EXPECT_EQ(PixelAt(*g, 20 + 51, 50), fixture::kStripe2x);
  // Columns 19 and 120 lie just outside the 20…119 destination and keep the context's initial
  // zero.
  EXPECT_EQ(PixelAt(*g, 19, 50), 0u);  // outside the destination
  EXPECT_EQ(PixelAt(*g, 120, 50), 0u);
}

// Porter-Duff on premultiplied channels in 0…1: returns the result for one channel.
double Compose(int method, double s, double sa, double d, double da) {
  switch (method) {
    case 0:
      return s + d * (1 - sa);
    case 1:
      return s * da;
    case 2:
      return s * (1 - da);
    case 3:
      return s * da + d * (1 - sa);
    case 4:
      return s * (1 - da) + d;
    case 5:
      return d * sa;
    case 6:
      return d * (1 - sa);
    case 7:
      return s * (1 - da) + d * sa;
    case 8:
      return std::min(1.0, s + d);
    case 9:
      return s * (1 - da) + d * (1 - sa);
    default:
      return 0;
  }
}

TEST(Drawing, EveryBlendModeActsUnderTheShapeOnly) {
  const std::array<double, 4> dst = {0.5, 0.0, 0.0,
                                     0.5};  // alpha, red, green, blue (premultiplied)
  const std::array<double, 4> src = {0.75, 0.75, 0.375, 0.0};
  // Every method from 0 to 12 is run, each with a fresh context so that results do not accumulate.
  for (int method = 0; method <= 12; ++method) {
    if (method == 11) continue;  // 11 and 12 both clear
    gfxtest::TestDelegate delegate;
    auto g = gfxtest::MakeContext(delegate);
    // The destination is alpha 128 and pure blue, so its premultiplied alpha and blue are both da
    // = 128/255, and its red and green are 0.
    g->FillRect({128, 0, 0, 255}, {0, 0, 40, 40});
    Blend blend{method, 1.0f};
    const Rect shape{10, 10, 20, 20};
    // The source is alpha 191, red 255, green 128, no blue; premultiplied, red is sa and green is
    // sa × 128/255.
    g->FillRect({191, 255, 128, 0}, shape, &blend);
    // A second, bitmap-shaped draw with the same blend, used only for the checks on either side of
    // its frame below.
    g->DrawBitmapFrame(g->FetchBitmap("fixture_check.png", 2, false), {25, 25, 35, 35}, 0, 16,
                       &blend);
    SCOPED_TRACE(method);
    // Point (15, 15) lies inside the 10…20 shape and away from the bitmap.
    uint32_t inside = PixelAt(*g, 15, 15);
    double sa = 191 / 255.0, da = 128 / 255.0;
    // Alpha, red, green and blue are each composed on their own; for over (0), alpha = 0.749 +
    // 0.502 × 0.251 ≈ 0.875 and blue = 0.502 × 0.251 ≈ 0.126.
    const double expected[4] = {
        Compose(method, sa, sa, da, da), Compose(method, sa * 1.0, sa, 0, da),
        Compose(method, sa * 128 / 255.0, sa, 0, da), Compose(method, 0, sa, da, da)};
    const int shifts[4] = {24, 16, 8, 0};
    for (int c = 0; c < 4; ++c) {
      // The packed pixel is premultiplied like the reference, and 2.5/255 of slack absorbs 8-bit
      // rounding.
      EXPECT_NEAR((inside >> shifts[c] & 0xff) / 255.0, expected[c], 2.5 / 255) << "channel " << c;
    }
    uint32_t untouched = PixelAt(*g, 5, 5);
    // Methods such as in or clear must not affect pixels outside the shape, which keep the
    // destination's alpha of 128.
    EXPECT_EQ(untouched, PixelAt(*g, 38, 5)) << "outside the shape";
    EXPECT_EQ(untouched >> 24, 128u);
    // The bitmap's shape is its frame: outside it, inside the clip, nothing changes.
    EXPECT_EQ(PixelAt(*g, 24, 30), untouched);
    EXPECT_EQ(PixelAt(*g, 36, 30), untouched);
    (void)dst;
    (void)src;
  }
}

TEST(Drawing, TextIsSizedFromAscenderToDescender) {
  gfxtest::TestDelegate delegate;
  auto g = gfxtest::MakeContext(delegate);
  ASSERT_TRUE(g->RegisterFont("Roboto-Regular", "Roboto-Regular.ttf"));
  fw::gui::TextStyle style;  // 14 points, centred both ways; Roboto: 2048 units, 1900 / −500
  Rect box{100, 100, 200, 140};
  // MeasureText returns the width and rewrites the rectangle to the placed text's bounds.
  float width = g->MeasureText(style, "Reverb", box);
  EXPECT_GT(width, 20.0f);
  EXPECT_NEAR(box.left, 100 + (100 - width) / 2, 1e-3);  // centred in the 100-point box
  // Ascender to descender spans the style's 14 points, centred on the box's middle; with
  // the ascender 1900/2400 of that above the baseline this needs the em size 14 × 2048/2400.
  EXPECT_NEAR(box.H(), 14.0, 1e-4);
  // The box's middle is 120, so a 14-point height centred on it starts at 113.
  EXPECT_NEAR(box.top, 113.0, 1e-3);

  const struct {
    fw::gui::Align align;
    float left;
  } aligns[] = {{fw::gui::Align::Near, 100}, {fw::gui::Align::Far, 200 - width}};
  for (const auto& a : aligns) {
    style.align = a.align;
    Rect r{100, 100, 200, 140};
    g->MeasureText(style, "Reverb", r);
    EXPECT_NEAR(r.left, a.left, 1e-3);
  }
  Rect empty{100, 100, 200, 140};
  // Empty text measures 0 and leaves the rectangle empty.
  EXPECT_EQ(g->MeasureText(style, "", empty), 0.0f);
  EXPECT_TRUE(empty.Empty());
  style.font = "Not-Registered";
  Rect unknown{100, 100, 200, 140};
  // With an unregistered font, measuring gives 0 and drawing paints nothing: every pixel of the
  // 650 × 438 surface stays 0.
  EXPECT_EQ(g->MeasureText(style, "Reverb", unknown), 0.0f);
  g->DrawText(style, "Reverb", {0, 0, 650, 438});
  EXPECT_EQ(std::count(reinterpret_cast<const uint32_t*>(g->PixelData()),
                       reinterpret_cast<const uint32_t*>(g->PixelData()) + 650 * 438, 0u),
            650 * 438);
}

TEST(Drawing, ShapesCoverWhatTheyDescribe) {
  using Graphics = fw::gui::Graphics;
  const Color ink{255, 0, 0, 0};
  // The triangle (10,10), (30,10), (20,30), shared by the polygon cases.
  const float xs[] = {10, 30, 20}, ys[] = {10, 10, 30};
  const struct {
    const char* shape;
    std::function<void(Graphics&)> draw;
    // One point that the shape must ink and one that must stay untouched, both in points at scale
    // 1.
    float inX, inY, outX, outY;
  } cases[] = {
      {"filled ellipse",
       [&](Graphics& g) {
         g.FillEllipse(ink, {10, 10, 50, 30});
       },
       48, 20, 12, 12},
      {"ellipse outline",
       [&](Graphics& g) {
         g.DrawEllipse(ink, {10, 10, 50, 30}, nullptr, 2);
       },
       10.5f, 20, 30, 20},
      {"filled polygon", [&](Graphics& g) { g.FillConvexPolygon(ink, xs, ys); }, 20, 15, 12, 28},
      {"polygon outline", [&](Graphics& g) { g.DrawConvexPolygon(ink, xs, ys, nullptr, 2); }, 20,
       10.5f, 20, 15},
      {"triangle outline",
       [&](Graphics& g) { g.DrawTriangle(ink, 10, 10, 30, 10, 20, 30, nullptr, 2); }, 20, 10.5f, 20,
       15},
      {"point", [&](Graphics& g) { g.DrawPoint(ink, 7, 7); }, 7.5f, 7.5f, 8.5f, 7.5f},
      {"dotted line",
       [&](Graphics& g) { g.DrawDottedLine(ink, 10, 10.5f, 50, 10.5f, nullptr, 1, 4); }, 11, 10.5f,
       15, 10.5f},
      {"grid",
       [&](Graphics& g) {
         g.DrawGrid(ink, {0, 0, 40, 40}, 10, 0, nullptr, 2);
       },
       20, 35, 25, 35},
  };
  for (const auto& c : cases) {
    gfxtest::TestDelegate delegate;
    auto g = gfxtest::MakeContext(delegate);
    c.draw(*g);
    // Inked means alpha above 200; the outside point must still be exactly 0, the context's
    // initial value.
    EXPECT_GT(PixelAt(*g, static_cast<int>(c.inX), static_cast<int>(c.inY)) >> 24, 200u) << c.shape;
    EXPECT_EQ(PixelAt(*g, static_cast<int>(c.outX), static_cast<int>(c.outY)), 0u) << c.shape;
  }
}

// The unpremultiplied colour of the pixel at (x, y) at scale 1.
Color ColorAt(fw::gui::GraphicsCairo& g, float x, float y) {
  return g.ReadPixel(x, y);
}

void ExpectNear(const Color& actual, const Color& expected, int tolerance, const char* what) {
  EXPECT_NEAR(actual.A, expected.A, tolerance) << what;
  EXPECT_NEAR(actual.R, expected.R, tolerance) << what;
  EXPECT_NEAR(actual.G, expected.G, tolerance) << what;
  EXPECT_NEAR(actual.B, expected.B, tolerance) << what;
}

TEST(Drawing, GradientsColourEachPointByItsOffset) {
  using fw::gui::Pattern;
  const Color black{255, 0, 0, 0}, white{255, 255, 255, 255}, red{255, 255, 0, 0},
      blue{255, 0, 0, 255}, none{0, 0, 0, 0};
  auto twoStops = [](Pattern p, const Color& from, const Color& to) {
    p.AddStop(from, 0.0f);
    p.AddStop(to, 1.0f);
    return p;
  };
  auto extended = [&](Pattern::Extend extend) {
    Pattern p = twoStops(Pattern::Linear(20, 0, 80, 0), black, white);
    p.extend = extend;
    return p;
  };
  Pattern scaled = twoStops(Pattern::Linear(0, 0, 1, 0), black, white);
  // Scaling by 0.01 maps the gradient's 0…1 axis to points 0…100, so point 50 is halfway, as in
  // the untransformed case.
  scaled.transform = {0.01, 0, 0, 0.01, 0, 0};  // 100 points of the drawing per unit
  Pattern hard = Pattern::Sweep(50, 50);
  hard.AddStop(red, 0.0f);
  hard.AddStop(red, 0.5f);
  hard.AddStop(blue, 0.5f);
  hard.AddStop(blue, 1.0f);
  const struct {
    const char* what;
    Pattern pattern;
    float x, y;
    Color expected;
  } cases[] = {
      {"linear start", twoStops(Pattern::Linear(0, 0, 100, 0), black, white), 0, 5, black},
      {"linear middle",
       twoStops(Pattern::Linear(0, 0, 100, 0), black, white),
       50,
       5,
       {255, 130, 130, 130}},
      {"linear through a transform", scaled, 50, 5, {255, 130, 130, 130}},
      {"pad", extended(Pattern::Extend::Pad), 10, 5, black},
      {"no extend", extended(Pattern::Extend::None), 10, 5, none},
      {"repeat", extended(Pattern::Extend::Repeat), 89, 5, {255, 40, 40, 40}},
      {"reflect", extended(Pattern::Extend::Reflect), 89, 5, {255, 215, 215, 215}},
      // The pixel's middle lies 0.7 points off the centre: 1.8 % of the way.
      {"radial centre", twoStops(Pattern::Radial(50, 50, 40), red, blue), 50, 50, {255, 250, 0, 5}},
      {"radial halfway",
       twoStops(Pattern::Radial(50, 50, 40), red, blue),
       70,
       50,
       {255, 125, 0, 130}},
      {"radial beyond", twoStops(Pattern::Radial(50, 50, 40), red, blue), 99, 50, blue},
      {"sweep at 0 degrees", twoStops(Pattern::Sweep(50, 50), red, blue), 90, 51, red},
      {"sweep a quarter on",
       twoStops(Pattern::Sweep(50, 50), red, blue),
       50,
       90,
       {255, 191, 0, 64}},
      {"sweep half way", twoStops(Pattern::Sweep(50, 50), red, blue), 10, 50, {255, 128, 0, 128}},
      {"hard stop before", hard, 52, 90, red},
      {"hard stop after", hard, 48, 10, blue},
      {"no stops", Pattern::Linear(0, 0, 100, 0), 50, 5, none},
  };
  for (const auto& c : cases) {
    gfxtest::TestDelegate delegate;
    auto g = gfxtest::MakeContext(delegate);
    // Each case fills the same 100 × 100 square so that only the pattern differs.
    g->PathClear();
    g->PathMoveTo(0, 0);
    g->PathLineTo(100, 0);
    g->PathLineTo(100, 100);
    g->PathLineTo(0, 100);
    g->PathClose();
    g->PathFill(c.pattern, {}, nullptr);
    ExpectNear(ColorAt(*g, c.x, c.y), c.expected, 4, c.what);
  }

  // Strokes take patterns too, and a blend's weight scales every stop's alpha.
  gfxtest::TestDelegate delegate;
  auto g = gfxtest::MakeContext(delegate);
  g->PathMoveTo(0, 10);
  g->PathLineTo(100, 10);
  // Method 0 at weight 0.5 halves every stop's alpha: 255 becomes about 127.
  Blend half{0, 0.5f};
  g->PathStroke(twoStops(Pattern::Linear(0, 0, 100, 0), red, red), 4, {}, &half);
  ExpectNear(ColorAt(*g, 50, 10), {127, 255, 0, 0}, 2, "weighted stroke");
  // A 4-point stroke along y = 10 covers about 8…12, so y = 20 stays transparent.
  EXPECT_EQ(ColorAt(*g, 50, 20), none);
}

TEST(Drawing, AGradientHoldsSixteenStopsWithinZeroToOne) {
  fw::gui::Pattern p = fw::gui::Pattern::Linear(0, 0, 1, 0);
  // Offsets below 0, above 1 or NaN are refused.
  EXPECT_FALSE(p.AddStop({}, -0.1f));
  EXPECT_FALSE(p.AddStop({}, 1.5f));
  EXPECT_FALSE(p.AddStop({}, std::nanf("")));
  for (int i = 0; i < 16; ++i)
    EXPECT_TRUE(p.AddStop({}, i / 15.0f));
  // A seventeenth stop is refused even though its offset is valid.
  EXPECT_FALSE(p.AddStop({}, 1.0f));
  EXPECT_EQ(p.stops.size(), 16u);
}

TEST(Drawing, CurvesAndDataLinesPassThroughTheirPoints) {
  const Color ink{255, 0, 0, 0};
  const float heights[] = {0.0f, 1.0f, 0.5f}, xs[] = {0.0f, 0.2f, 1.0f};
  const Color fill{255, 0, 0, 255};
  const struct {
    const char* what;
    std::function<void(fw::gui::Graphics&)> draw;
    std::vector<std::pair<float, float>> inked, clear;
  } cases[] = {
      {"quadratic",
       [&](fw::gui::Graphics& g) {
         g.PathMoveTo(10, 50);
         // At t = 0.5, x = 0.25 × 10 + 0.5 × 50 + 0.25 × 90 = 50 and y = 0.25 × 50 + 0.5 × 10 +
         // 0.25 × 50 = 30.
         g.PathQuadraticTo(50, 10, 90, 50);  // the middle of the curve: (50, 30)
         g.PathStroke(ink, 4, {}, nullptr);
       },
       {{50, 30}, {30, 35}},
       {{50, 20}, {50, 40}}},
      {"data spread evenly",
       [&](fw::gui::Graphics& g) {
         // Heights 0, 1, 0.5 go to x 0, 50, 100, with height 0 at the bottom: the points are
         // (0,100), (50,0), (100,50), so x = 25 lies at y = 50 and x = 75 at y = 25.
         g.DrawData(ink, {0, 0, 100, 100}, heights, {}, nullptr, nullptr, 4);
       },
       {{25, 50}, {75, 25}},
       {{10, 50}, {50, 50}}},
      {"data at given x",
       [&](fw::gui::Graphics& g) {
         // With x fractions 0, 0.2, 1 the points become (0,100), (20,0), (100,50): x = 10 lies at
         // y = 50, x = 60 at y = 25, and x = 25 is close to the top.
         g.DrawData(ink, {0, 0, 100, 100}, heights, xs, nullptr, nullptr, 4);
       },
       {{10, 50}, {60, 25}},
       {{25, 50}}},
      {"data filled",
       [&](fw::gui::Graphics& g) {
         g.DrawData(ink, {0, 0, 100, 100}, heights, {}, &fill, nullptr, 2);
       },
       {{50, 50}},
       {{10, 10}, {90, 90}}},
  };
  for (const auto& c : cases) {
    gfxtest::TestDelegate delegate;
    auto g = gfxtest::MakeContext(delegate);
    g->PathClear();
    c.draw(*g);
    for (auto [x, y] : c.inked)
      EXPECT_GT(ColorAt(*g, x, y).A, 100) << c.what << " at " << x << "," << y;
    for (auto [x, y] : c.clear)
      EXPECT_EQ(ColorAt(*g, x, y).A, 0) << c.what << " at " << x << "," << y;
  }
  gfxtest::TestDelegate delegate;
  auto g = gfxtest::MakeContext(delegate);
  // No heights draws nothing.
  g->DrawData(ink, {0, 0, 100, 100}, {});  // nothing to draw
  // A single height makes no segment, so even a 3-point line leaves the centre clear.
  g->DrawData(fill, {0, 0, 100, 100}, std::vector<float>{0.5f}, {}, nullptr, nullptr, 3);
  EXPECT_EQ(ColorAt(*g, 50, 50).A, 0);  // one point is no line
}

// The unpremultiplied pixel at (x, y) points of a layer, read back after drawing the
// layer alone at the editor's corner.
Color LayerPixel(fw::gui::GraphicsCairo& g, fw::gui::BackendBitmap& layer, float x, float y) {
  // Method 12 is one of the clearing modes, so the whole surface is emptied before each read and
  // earlier layers cannot show through.
  const Blend clear{12, 1.0f};
  g.FillRect({}, {0, 0, 650, 438}, &clear);
  // The layer is wrapped as a one-frame bitmap at scale 1 and drawn over the whole editor, so
  // layer points map directly to surface points.
  g.DrawBitmapFrame({&layer, layer.PixelWidth(), layer.PixelHeight(), 1, false, "layer"},
                    {0, 0, 650, 438}, 0, 0);
  return g.ReadPixel(x, y);
}

TEST(Drawing, ADropShadowIsTheLayersAlphaMovedBlurredAndColoured) {
  gfxtest::TestDelegate delegate;
  auto g = gfxtest::MakeContext(delegate);
  auto square = [&] {
    // A 40 × 40 layer holding a red square over 10…20 in both directions.
    g->StartLayer({0, 0, 40, 40});
    g->FillRect({255, 255, 0, 0}, {10, 10, 20, 20});
    return g->EndLayer();
  };
  const Color red{255, 255, 0, 0}, none{0, 0, 0, 0};

  // A blue shadow with no blur, offset 5 points in both directions and fully opaque, with the
  // foreground drawn over it.
  fw::gui::Shadow sharp{Color{255, 0, 0, 255}, 0.0f, 5.0f, 5.0f, 1.0f, true};
  auto layer = square();
  ASSERT_TRUE(g->ApplyLayerDropShadow(*layer, sharp));
  EXPECT_EQ(LayerPixel(*g, *layer, 12, 12), red);                      // the square on top
  // 22, 22 lies in the shadow's 15…25 square but outside the red square; 12, 22 lies in neither.
  EXPECT_EQ(LayerPixel(*g, *layer, 22, 22), (Color{255, 0, 0, 255}));  // its shadow, 5 points on
  EXPECT_EQ(LayerPixel(*g, *layer, 12, 22), none);
  EXPECT_EQ(LayerPixel(*g, *layer, 30, 30), none);

  // Without the foreground, only the half-opacity shadow remains, so the square's own area shows
  // nothing.
  sharp.drawForeground = false;
  sharp.opacity = 0.5f;
  layer = square();
  ASSERT_TRUE(g->ApplyLayerDropShadow(*layer, sharp));
  EXPECT_EQ(LayerPixel(*g, *layer, 12, 12), none);
  EXPECT_NEAR(LayerPixel(*g, *layer, 17, 17).A, 128, 1);

  // A black shadow blurred by 2 with no offset sits exactly under the square, so its edges show
  // the blur.
  fw::gui::Shadow soft{Color{255, 0, 0, 0}, 2.0f, 0.0f, 0.0f, 1.0f, false};
  layer = square();
  ASSERT_TRUE(g->ApplyLayerDropShadow(*layer, soft));
  EXPECT_GT(LayerPixel(*g, *layer, 15, 15).A, 200);  // the middle stays nearly opaque
  // Pixel 10 is the square's first column and pixel 19 its last, so their alphas must match.
  int edge = LayerPixel(*g, *layer, 10, 15).A;       // the edge is about half
  EXPECT_GT(edge, 90);
  EXPECT_LT(edge, 170);
  EXPECT_EQ(LayerPixel(*g, *layer, 19, 15).A, LayerPixel(*g, *layer, 10, 15).A);  // symmetric
  EXPECT_GT(LayerPixel(*g, *layer, 8, 15).A, 0);                                  // spread outwards
  EXPECT_EQ(LayerPixel(*g, *layer, 2, 15).A, 0);

  // A non-finite offset makes ApplyLayerDropShadow fail and leaves the layer as it was.
  soft.xOffset = std::numeric_limits<float>::infinity();
  layer = square();
  EXPECT_FALSE(g->ApplyLayerDropShadow(*layer, soft));
  EXPECT_EQ(LayerPixel(*g, *layer, 12, 12), red);  // untouched
}

TEST(Drawing, InstalledFontsAreFoundByFamilyAndStyle) {
  gfxtest::TestDelegate delegate;
  auto g = gfxtest::MakeContext(delegate);
  ASSERT_TRUE(g->RegisterFont("Roboto-Regular", "Roboto-Regular.ttf"));
  // System fonts are looked up by family and style: the family may differ in case, and an empty
  // style is accepted.
  ASSERT_TRUE(g->RegisterSystemFont("System-Bold", "Roboto", "Bold"));
  EXPECT_TRUE(g->RegisterSystemFont("System-Usual", "roboto", ""));
  fw::gui::TextStyle regular, bold;
  bold.font = "System-Bold";
  Rect r1{0, 0, 300, 40}, r2 = r1;
  float regularWidth = g->MeasureText(regular, "Reverberation", r1);
  // Bold must come out more than 2 % wider than regular for the same text.
  EXPECT_GT(g->MeasureText(bold, "Reverberation", r2), regularWidth * 1.02f);

  for (auto [family, style] :
       {std::pair{"No Such Family Anywhere", "Regular"}, {"Roboto", "Wobbly"}, {"", "Regular"}}) {
    EXPECT_FALSE(g->RegisterSystemFont("Refused", family, style)) << family << " " << style;
  }
  fw::gui::TextStyle refused;
  refused.font = "Refused";
  Rect r3{0, 0, 300, 40};
  // A refused registration leaves the name unknown, so measuring with it gives 0.
  EXPECT_EQ(g->MeasureText(refused, "Reverberation", r3), 0.0f);
}

TEST(Drawing, FontsThatAreNotFontsAreRefused) {
  gfxtest::TestDelegate delegate;
  auto g = gfxtest::MakeContext(delegate);
  EXPECT_FALSE(g->RegisterFont("Fixture", "fixture_back.png"));  // not a TTF resource
  EXPECT_FALSE(g->RegisterFont("Fixture", "missing.ttf"));
  // Resource names are matched regardless of case.
  EXPECT_TRUE(g->RegisterFont("Roboto-Regular", "ROBOTO-REGULAR.TTF"));
}

}  // namespace
