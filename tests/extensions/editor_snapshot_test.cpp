// The module's off-screen editor picture, as halvern-render --editor-snapshot asks for it.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "clap/editor_snapshot.h"
#include "tests/extensions/session.h"

namespace {

using exttest::Session;

// An initialised instance whose host offers the gui extension, as a host with an editor.
class EditorSnapshot : public ::testing::Test {
 protected:
  static testhost::HostConfig GuiHost() {
    testhost::HostConfig config;
    config.gui = testhost::Offer::Full;
    return config;
  }
  void SetUp() override {
    ASSERT_TRUE(session.plugin->init(session.Get()));
    snapshot = session.Ext<halvern_plugin_editor_snapshot_t>(HALVERN_EXT_EDITOR_SNAPSHOT);
    ASSERT_NE(snapshot, nullptr);
  }

  Session session{testhost::HalvernModulePath(), GuiHost()};
  const halvern_plugin_editor_snapshot_t* snapshot = nullptr;
};

TEST_F(EditorSnapshot, DrawsAtEveryScaleWithoutTouchingTheInstancesEditorOrTheHost) {
  const auto* gui = session.Ext<clap_plugin_gui_t>(CLAP_EXT_GUI);
  struct Case {
    double scale;
    uint32_t width, height;
  };
  for (const Case& c : {Case{1.0, 650, 438}, Case{1.5, 975, 657}, Case{2.0, 1300, 876}}) {
    SCOPED_TRACE(c.scale);
    uint32_t width = 0, height = 0;
    ASSERT_TRUE(snapshot->render(session.Get(), c.scale, nullptr, 0, &width, &height));
    EXPECT_EQ(width, c.width);
    EXPECT_EQ(height, c.height);
    std::vector<uint8_t> pixels(static_cast<size_t>(width) * height * 4);
    EXPECT_TRUE(snapshot->render(session.Get(), c.scale, pixels.data(),
                                 static_cast<uint32_t>(pixels.size()), &width, &height));
    EXPECT_FALSE(snapshot->render(session.Get(), c.scale, pixels.data(),
                                  static_cast<uint32_t>(pixels.size() - 1), &width, &height));
  }
  uint32_t width = 0, height = 0;
  ASSERT_TRUE(gui->get_size(session.Get(), &width, &height));
  EXPECT_EQ(width, 650u);
  EXPECT_EQ(height, 438u);
  EXPECT_EQ(session.host.Count("gui.request_resize"), 0);
  EXPECT_FALSE(snapshot->render(session.Get(), 4.5, nullptr, 0, &width, &height));
}

// The picture as recorded on Linux: the Windows build draws through the same Cairo and
// FreeType, built from the same sources, so its pixels must not differ by one bit.
// Redrawn artwork or a changed layout means recording these again.
TEST_F(EditorSnapshot, ThePixelsAreTheSameOnEveryPlatform) {
  struct Case {
    double scale;
    uint64_t digest;
  };
  for (const Case& c : {Case{1.0, 0x94e04bb3b64d1400}, Case{1.5, 0xaab35510e54c9b0f},
                        Case{2.0, 0xac19e9acfdbfadc8}}) {
    uint32_t width = 0, height = 0;
    ASSERT_TRUE(snapshot->render(session.Get(), c.scale, nullptr, 0, &width, &height));
    std::vector<uint8_t> pixels(static_cast<size_t>(width) * height * 4);
    ASSERT_TRUE(snapshot->render(session.Get(), c.scale, pixels.data(),
                                 static_cast<uint32_t>(pixels.size()), &width, &height));
    uint64_t digest = 0xcbf29ce484222325ull;  // FNV-1a
    for (uint8_t byte : pixels)
      digest = (digest ^ byte) * 0x100000001b3ull;
    EXPECT_EQ(digest, c.digest) << "at " << c.scale << "x: 0x" << std::hex << digest;
  }
}

}  // namespace
