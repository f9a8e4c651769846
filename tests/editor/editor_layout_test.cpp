/*
 * Checks the editor's layout on headless graphics: the control count and bounds, hit testing of
 * faders, radio buttons and the reverse switch, the corner zoom control's size, snapping and
 * double click, and that controls whose artwork is missing draw nothing but still take pointer
 * input.
 */
#include <gtest/gtest.h>

#include "editor/corner_scale_control.h"
#include "editor/halvern_editor.h"
#include "editor/product_controls.h"
#include "engine/params.h"
#include "graphics/platform/headless/graphics_headless.h"

namespace {

using namespace fw::gui;

template <class T>
T* Find(Graphics& g) {
  // Gives the first control of type T in the context's order, or null when there is none.
  for (int i = 0; i < g.NControls(); ++i) {
    if (auto* c = dynamic_cast<T*>(g.GetControl(i))) return c;
  }
  return nullptr;
}

HVRadioButtonsControl* RadioFor(Graphics& g, int param) {
  for (int i = 0; i < g.NControls(); ++i) {
    auto* c = dynamic_cast<HVRadioButtonsControl*>(g.GetControl(i));
    if (c && c->ParamIdx() == param) return c;
  }
  return nullptr;
}

struct LaidOut : ::testing::Test {
  // The default scale lets gtest build the fixture without arguments; the editor is laid out at
  // 650 × 438 and 60 fps.
  explicit LaidOut(float scale = 1.0f) : g(nullptr, 650, 438, 60, scale) {
    halvern_editor::Layout(g);
  }
  GraphicsHeadless g;
};

TEST_F(LaidOut, HasTheBackgroundVersionTextAndTwentyControlsOverIt) {
  // Control 0 is expected to be the background covering the whole editor.
  EXPECT_EQ(g.NControls(), 22);
  EXPECT_EQ(g.GetControl(0)->bounds, (Rect{0, 0, 650, 438}));
  EXPECT_NE(Find<RasterScaleCornerDragControl>(g), nullptr);
}

TEST_F(LaidOut, AClickInsideAFaderHitsItAndBesideItOnlyTheBackground) {
  Control* fader = g.FindControlAt(57, 150, false);
  ASSERT_NE(dynamic_cast<BrackwaterSliderControl*>(fader), nullptr);
  EXPECT_EQ(fader->ParamIdx(), kPredelay);
  EXPECT_EQ(fader->bounds, (Rect{46, 55, 68, 252}));
  // x = 70 lies past the fader's right edge at 68, so only the background is under it.
  EXPECT_EQ(g.FindControlAt(70, 150, false), g.GetControl(0));
}

TEST_F(LaidOut, RadioButtonsSpreadOnAWholeStepAndPressesBetweenThemHitNothing) {
  HVRadioButtonsControl* density = RadioFor(g, kDensity);
  HVRadioButtonsControl* detector = RadioFor(g, kGateDetector);
  ASSERT_TRUE(density && detector);
  const float densityLefts[] = {299, 359, 419, 479, 539, 599};
  for (int i = 0; i < 6; ++i)
    EXPECT_EQ(density->ButtonRect(i), (Rect{densityLefts[i], 14, densityLefts[i] + 16, 30}));
  const float detectorLefts[] = {168.5f, 215.5f, 262.5f};
  for (int i = 0; i < 3; ++i)
    EXPECT_FLOAT_EQ(detector->ButtonRect(i).left, detectorLefts[i]);
  // x = 320 falls between the first button's right edge at 315 and the second's left edge at 359;
  // x = 365 lies inside the second button; y = 31 is below the bottom at 30.
  EXPECT_EQ(density->ButtonAt(320, 20), -1);
  EXPECT_EQ(density->ButtonAt(365, 20), 1);
  EXPECT_EQ(density->ButtonAt(299, 31), -1);

  density->HandlePointerDown(365, 20, {});
  // With six buttons, index 1 of 5 steps gives 1 / 5 = 0.2.
  EXPECT_DOUBLE_EQ(density->Value(), 0.2);
  // A density of 3 selects the third button from the left.
  density->SetValueFromHost(0.4);
  EXPECT_EQ(density->SelectedIndex(), 2);
}

struct CornerCase {
  float scale;
  Rect hit, triangle;
};

TEST(CornerControl, KeepsItsSizeOnScreenAtEveryZoom) {
  for (const CornerCase& c : {CornerCase{1, {611, 399, 649, 437}, {631, 419, 649, 437}},
                              CornerCase{2, {631, 419, 649, 437}, {641, 429, 649, 437}}}) {
    GraphicsHeadless g(nullptr, 650, 438, 60, c.scale);
    halvern_editor::Layout(g);
    auto* corner = Find<RasterScaleCornerDragControl>(g);
    EXPECT_EQ(corner->hitRect, c.hit) << c.scale;
    EXPECT_EQ(corner->triangleRect, c.triangle) << c.scale;
    if (c.scale == 1) {
      EXPECT_EQ(corner->bounds, (Rect{539, 327, 649, 437}));
    }
  }
}

struct DragCase {
  float releasedAt;
  bool shift;
  float pending;  // 0: none
};

TEST(CornerControl, AReleaseSnapsToTheNearestStepTiesToTheSmallerUnlessShiftIsHeld) {
  for (const DragCase& c :
       {DragCase{1.37f, false, 1.25f}, DragCase{1.375f, false, 1.25f}, DragCase{1.37f, true, 0.0f},
        DragCase{1.0f, false, 0.0f}, DragCase{1.5f, false, 0.0f}}) {
    GraphicsHeadless g(nullptr, 650, 438);
    halvern_editor::Layout(g);
    auto* corner = Find<RasterScaleCornerDragControl>(g);
    corner->HandlePointerDown(640, 430, {});
    EXPECT_TRUE(g.resizeDragActive);
    // Imitates the host resizing mid-drag to the scale where the release happens.
    g.SetSizeAndScale(650, 438, c.releasedAt, true);
    MouseMods mods;
    mods.shift = c.shift;
    corner->HandlePointerUp(640, 430, mods);
    EXPECT_FLOAT_EQ(g.pendingDrawScale, c.pending) << c.releasedAt << " shift " << c.shift;
  }
}

TEST(CornerControl, IgnoresRightPressesAndADoubleClickReturnsTo100Percent) {
  GraphicsHeadless g(nullptr, 650, 438, 60, 1.5f);
  halvern_editor::Layout(g);
  auto* corner = Find<RasterScaleCornerDragControl>(g);
  MouseMods right;
  right.right = true;
  // A right press must not start a resize drag.
  corner->HandlePointerDown(645, 433, right);
  EXPECT_FALSE(g.resizeDragActive);
  corner->HandleDoubleClick(645, 433, {});
  EXPECT_FLOAT_EQ(g.DrawScale(), 1.0f);
  EXPECT_FALSE(g.resizeDragActive);
}

TEST(Editor, ReverseSwitchSitsOnItsSeat) {
  GraphicsHeadless g(nullptr, 650, 438);
  halvern_editor::Layout(g);
  Control* reverse = g.FindControlAt(606, 393, false);
  ASSERT_NE(dynamic_cast<BitmapSwitchControl*>(reverse), nullptr);
  EXPECT_EQ(reverse->bounds, (Rect{598, 385, 614, 401}));
  EXPECT_EQ(reverse->ParamIdx(), kReverseOuts);
}

TEST(Editor, ControlsWhoseArtworkIsMissingDrawNothingButStillAnswerThePointer) {
  GraphicsHeadless g(nullptr, 650, 438);
  const Bitmap handle = halvern_editor::FetchArtwork(g, {"no_such_fader.png", 22, 48, 1});
  const Bitmap cross = halvern_editor::FetchArtwork(g, {"no_such_cross.png", 16, 16, 2});
  ASSERT_TRUE(handle.IsNone() && cross.IsNone());
  // The fader's size comes from its own 22-point width and 197-point travel, giving bounds 46–68
  // by 55–252 even though its bitmap is empty.
  auto* fader = g.AddControl(std::make_unique<BrackwaterSliderControl>(
      46, 55, 197, handle, Bitmap{}, kPredelay, kVertical, 4.0));
  auto* density = g.AddControl(
      std::make_unique<HVRadioButtonsControl>(Rect{297, 14, 617, 30}, kDensity, 6, cross, true));
  auto* reverse =
      g.AddControl(std::make_unique<BitmapSwitchControl>(598, 385, cross, kReverseOuts));
  EXPECT_EQ(fader->bounds, (Rect{46, 55, 68, 252}));
  EXPECT_EQ(reverse->bounds, (Rect{598, 385, 614, 401}));

  for (auto [x, y] :
       {std::pair{57.0f, 55.0f + 197.0f * 0.25f}, {365.0f, 20.0f}, {606.0f, 393.0f}}) {
    PointerEvent e{x, y, 0, 0, {}};
    e.mods.left = true;
    g.PointerDown({&e, 1});
    g.PointerUp({&e, 1});
  }
  EXPECT_DOUBLE_EQ(fader->Value(), 0.75);
  EXPECT_DOUBLE_EQ(density->Value(), 0.2);
  EXPECT_DOUBLE_EQ(reverse->Value(), 1.0);

  g.Frame();
  // No background is added here, so a transparent pixel at each control shows that nothing was
  // drawn.
  for (auto [x, y] : {std::pair{57, 100}, {367, 22}, {606, 393}})
    EXPECT_EQ(g.ReadPixel(x, y), (Color{0, 0, 0, 0})) << x << "," << y;
}

}  // namespace
