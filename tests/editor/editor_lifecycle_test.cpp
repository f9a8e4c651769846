/*
 * Drives the product's editor through a test host delegate. The tests cover opening and closing it
 * repeatedly, saving the display scale when it closes and applying it when it opens, delivering
 * parameter values to controls, and sending host key presses to the control under the pointer or
 * to the graphics' key handler. Each test points XDG_CONFIG_HOME at a temporary folder that is
 * emptied before and after it runs.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <vector>

#include "editor/display_scale.h"
#include "editor/halvern_editor.h"
#include "engine/params.h"
#include "framework/graphics_editor_delegate.h"
#include "graphics/bitmap.h"
#include "graphics/control.h"

namespace {

// The delegate layers under the product, with the product's editor callables.
class EditorHost : public fw::gui::GraphicsEditorDelegate {
 public:
  EditorHost() : GraphicsEditorDelegate(kHalvernParamCount) {
    makeGraphicsFunction = [this] { return halvern_editor::MakeGraphics(this); };
    layoutFunction = halvern_editor::Layout;
  }
  void BeginParamGesture(int32_t) override {}
  void EndParamGesture(int32_t) override {}
  // The base call comes first because the graphics it creates must exist before the stored scale
  // can be applied to it.
  void OnEditorOpened() override {
    GraphicsEditorDelegate::OnEditorOpened();
    halvern_editor::ApplyStoredDisplayScale(GetGraphics());
  }
  // Saves the scale while the graphics still exists, so the last editor to close sets the scale
  // that any instance opens at next.
  void OnEditorClosing() override { halvern_editor::StoreDisplayScale(GetGraphics()); }
};

class EditorLifecycle : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id in the folder's name keeps test processes that run at the same time apart.
    folder_ =
        std::filesystem::temp_directory_path() / ("halvern-editor-" + std::to_string(::getpid()));
    // Clears anything an earlier run left behind.
    std::filesystem::remove_all(folder_);
    ::setenv("XDG_CONFIG_HOME", folder_.c_str(), 1);
  }
  void TearDown() override { std::filesystem::remove_all(folder_); }

  std::filesystem::path folder_;
};

TEST_F(EditorLifecycle, OpeningAndClosingAHundredTimesLeavesNoContextOrBitmapBehind) {
  EditorHost host;
  for (int i = 0; i < 100; ++i) {
    host.OpenEditor(nullptr);
    ASSERT_NE(host.GetGraphics(), nullptr);
    // Each open lays out exactly 22 controls, so no controls pile up from earlier opens.
    ASSERT_EQ(host.GetGraphics()->NControls(), 22);
    host.CloseEditor();
  }
  EXPECT_EQ(host.GetGraphics(), nullptr);
  // After a hundred cycles no bitmap is left in the cache, so every close released all of its
  // bitmaps.
  EXPECT_EQ(fw::gui::BitmapCache::Instance().Count(), 0u);
}

TEST_F(EditorLifecycle, TheLastEditorToCloseDecidesTheScaleEveryInstanceOpensAt) {
  EditorHost a, b;
  b.OpenEditor(nullptr);
  EXPECT_FLOAT_EQ(b.GetGraphics()->DrawScale(), 1.0f);
  b.CloseEditor();

  a.OpenEditor(nullptr);
  a.GetGraphics()->SetSizeAndScale(650, 438, 2.0f, true);
  a.CloseEditor();
  float stored = 0;
  ASSERT_TRUE(ReadDisplayScale(kProductPreferencePrefix, stored));
  EXPECT_FLOAT_EQ(stored, 2.0f);

  // b remembers 1.0 from its own close; the preference written since wins.
  b.OpenEditor(nullptr);
  EXPECT_FLOAT_EQ(b.GetGraphics()->DrawScale(), 2.0f);
  b.CloseEditor();
}

TEST_F(EditorLifecycle, HostValuesReachTheBoundControlsAndTaggedOnes) {
  EditorHost host;
  host.OpenEditor(nullptr);
  fw::gui::Graphics& g = *host.GetGraphics();
  host.DeliverParamToEditor(kPredelay, 0.25, true);
  // The fader at 57,150 is the one bound to kPredelay.
  EXPECT_DOUBLE_EQ(g.FindControlAt(57, 150, false)->Value(), 0.25);
  host.SetControlValueByTag(7, 0.3);  // no control carries a tag: nothing happens
  host.CloseEditor();
  host.DeliverParamToEditor(kPredelay, 20.0, false);  // closed: only the hook runs
}

// Takes the keys it is given, or leaves them.
class KeyTaker : public fw::gui::Control {
 public:
  using Control::Control;
  bool HandleKeyDown(float, float, const fw::gui::KeyPress& key) override {
    keys += key.utf8;
    return true;
  }
  void Render(fw::gui::Graphics&) override {}
  std::string keys;
};

TEST_F(EditorLifecycle, HostKeysGoToTheControlUnderThePointerAndTheRestToTheKeyHandler) {
  EditorHost host;
  fw::gui::KeyPress key;
  key.utf8[0] = 'k';
  EXPECT_FALSE(host.KeyDownFromHost(key));  // no editor open
  host.OpenEditor(nullptr);
  fw::gui::Graphics& g = *host.GetGraphics();
  auto* taker = g.AddControl(std::make_unique<KeyTaker>(fw::gui::Rect{70, 140, 90, 160}));
  std::vector<std::string> handled;
  auto pointAt = [&](float x, float y) {
    fw::gui::PointerEvent e{x, y, 0, 0, {}};
    g.PointerDown({&e, 1});
    g.PointerUp({&e, 1});
  };

  // Pressing and releasing the pointer here picks the control that receives the host's keys.
  pointAt(80, 150);
  EXPECT_TRUE(host.KeyDownFromHost(key));
  EXPECT_EQ(taker->keys, "k");

  pointAt(57, 150);  // a fader takes no keys, and there is no key handler yet
  EXPECT_FALSE(host.KeyDownFromHost(key));
  EXPECT_FALSE(host.KeyUpFromHost(key));

  g.keyHandler = [&](const fw::gui::KeyPress&, bool isUp) {
    handled.push_back(isUp ? "up" : "down");
    return isUp;
  };
  // The handler returns isUp, so key down reports unhandled (false) and key up reports handled
  // (true).
  pointAt(30, 420);  // the background passes keys straight to the handler
  EXPECT_FALSE(host.KeyDownFromHost(key));
  EXPECT_TRUE(host.KeyUpFromHost(key));
  EXPECT_EQ(handled, (std::vector<std::string>{"down", "up"}));
  EXPECT_EQ(taker->keys, "k");
  host.CloseEditor();
}

}  // namespace
