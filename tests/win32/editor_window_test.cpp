// The editor embedded in a host's Win32 window: opened through clap.gui, driven with the
// window messages a mouse gives, its gestures and values arriving at the host, and its
// window showing exactly what the off-screen render of the same state draws.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "editor/panel_layout.h"
#include "engine/params.h"
#include "tests/host/editor_session.h"
#include "tests/win32/host_window.h"

namespace {

using testhost::EditorSession;
using testhost::GestureCounts;
using testhost::Offer;
using win32test::HostWindow;

// Pixels of the child window that differ from the snapshot at scale 1 (all of them when
// the sizes differ), once the editor has had up to a second of frames to show it: a
// loaded machine may delay a frame, while a wrong picture never matches.
size_t PixelsUnlikeTheSnapshot(EditorSession& session, const HostWindow& parent) {
  uint32_t snapWidth = 0, snapHeight = 0;
  const std::vector<uint32_t> snapshot = session.Snapshot(1.0, snapWidth, snapHeight);
  size_t differing = snapshot.size() + 1;
  for (int waited = 0; waited < 1000 && differing != 0; waited += 20) {
    session.Run(20);
    int width = 0, height = 0;
    const std::vector<uint32_t> screen = parent.Screenshot(width, height);
    if (static_cast<uint32_t>(width) != snapWidth || static_cast<uint32_t>(height) != snapHeight ||
        screen.size() != snapshot.size()) {
      continue;
    }
    differing = 0;
    for (size_t i = 0; i < screen.size(); ++i)
      differing += screen[i] != snapshot[i];
  }
  return differing;
}

TEST(EditorWindow, OpensInTheHostsWindowAndShowsWhatTheSnapshotDraws) {
  HostWindow parent;
  EditorSession session;
  ASSERT_TRUE(session.Open(parent.Id()));
  session.Run(100);
  ASSERT_NE(parent.Child(), nullptr);
  int width = 0, height = 0;
  parent.ChildSize(width, height);
  EXPECT_EQ(width, 650);
  EXPECT_EQ(height, 438);
  EXPECT_EQ(PixelsUnlikeTheSnapshot(session, parent), 0u);
  EXPECT_TRUE(session.Gui()->hide(session.Get()));
  EXPECT_EQ(parent.Child(), nullptr);
  EXPECT_TRUE(session.Gui()->show(session.Get()));
  EXPECT_NE(parent.Child(), nullptr);
}

TEST(EditorWindow, OnlyEmbeddedWin32IsOfferedAndAParentThatIsNoWindowIsRefused) {
  EditorSession session;
  const clap_plugin_gui_t* gui = session.Gui();
  EXPECT_TRUE(gui->is_api_supported(session.Get(), CLAP_WINDOW_API_WIN32, false));
  EXPECT_FALSE(gui->is_api_supported(session.Get(), CLAP_WINDOW_API_WIN32, true));
  EXPECT_FALSE(gui->is_api_supported(session.Get(), CLAP_WINDOW_API_X11, false));
  ASSERT_TRUE(gui->create(session.Get(), CLAP_WINDOW_API_WIN32, false));
  clap_window_t window{};
  window.api = CLAP_WINDOW_API_WIN32;
  window.win32 = reinterpret_cast<void*>(static_cast<uintptr_t>(0x7ffff0));
  EXPECT_FALSE(gui->set_parent(session.Get(), &window));
  EXPECT_FALSE(gui->show(session.Get()));
}

// A fader drag with and without the host's timers: frames come from the editor's own
// window either way.
TEST(EditorWindow, AFaderDragGivesOneGestureWithValuesAndTheWindowShowsTheNewValue) {
  for (const Offer timers : {Offer::Full, Offer::Absent}) {
    SCOPED_TRACE(timers == Offer::Full ? "timer support" : "no timer support");
    HostWindow parent;
    EditorSession session(EditorSession::Config(Offer::Absent, timers));
    ASSERT_TRUE(session.Open(parent.Id()));
    session.Run(60);

    const panel::Fader& predelay = panel::kFaders[0];
    const double before = session.Value(kPredelay);
    const int x = static_cast<int>(predelay.x + 11);
    const int y = static_cast<int>(predelay.HandleCentre(0.0) - 1);
    parent.Press(x, y);
    session.Run(30);
    for (int step = 1; step <= 5; ++step) {
      parent.DragTo(x, y - 12 * step);
      session.Run(30);
    }
    parent.Release(x, y - 60);
    session.Run(60);

    const GestureCounts fader = session.GestureUntilEnd(kPredelay);
    EXPECT_EQ(fader.begins, 1);
    EXPECT_EQ(fader.ends, 1);
    EXPECT_GE(fader.values, 1);
    EXPECT_TRUE(fader.ordered);
    EXPECT_GT(session.Value(kPredelay), before);
    EXPECT_EQ(PixelsUnlikeTheSnapshot(session, parent), 0u);
  }
}

TEST(EditorWindow, KeysTheEditorDoesNotUseGoBackToTheHostsWindow) {
  HostWindow parent;
  EditorSession session;
  ASSERT_TRUE(session.Open(parent.Id()));
  session.Run(40);
  parent.Key(VK_SPACE);
  session.Run(40);
  EXPECT_EQ(parent.KeysReceived(), 2);
}

TEST(EditorWindow, AHostThatDestroysItsWindowFirstLosesNothing) {
  HostWindow parent;
  EditorSession session;
  ASSERT_TRUE(session.Open(parent.Id()));
  session.Run(40);
  parent.Destroy();  // the editor's window goes with it
  session.Run(40);
  session.Gui()->destroy(session.Get());
  HostWindow other;
  ASSERT_TRUE(session.Open(other.Id()));
  session.Run(40);
  EXPECT_NE(other.Child(), nullptr);
}

// The user's application-data folder moved, as folder redirection does it, for the test.
class RoamingFolder {
 public:
  explicit RoamingFolder(const std::wstring& name)
      : folder_(std::filesystem::temp_directory_path() /
                (name + L"-" + std::to_wstring(GetCurrentProcessId()))) {
    std::filesystem::create_directories(folder_);
    RegCreateKeyExW(HKEY_CURRENT_USER, kShellFolders, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key_,
                    nullptr);
    DWORD size = sizeof saved_;
    hadValue_ = RegQueryValueExW(key_, L"AppData", nullptr, &savedType_,
                                 reinterpret_cast<BYTE*>(saved_), &size) == ERROR_SUCCESS;
    savedSize_ = size;
    const std::wstring path = folder_.wstring();
    RegSetValueExW(key_, L"AppData", 0, REG_SZ, reinterpret_cast<const BYTE*>(path.c_str()),
                   static_cast<DWORD>((path.size() + 1) * sizeof(wchar_t)));
  }
  ~RoamingFolder() {
    if (hadValue_) {
      RegSetValueExW(key_, L"AppData", 0, savedType_, reinterpret_cast<const BYTE*>(saved_),
                     savedSize_);
    } else {
      RegDeleteValueW(key_, L"AppData");
    }
    RegCloseKey(key_);
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }
  const std::filesystem::path& Path() const { return folder_; }

 private:
  static constexpr wchar_t kShellFolders[] =
      L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders";
  std::filesystem::path folder_;
  HKEY key_ = nullptr;
  bool hadValue_ = false;
  DWORD savedType_ = 0, savedSize_ = 0;
  wchar_t saved_[MAX_PATH] = {};
};

// A user name in Greek: no Western ANSI code page can spell the folder's name.
TEST(EditorWindow, TheZoomIsRememberedInAnAppDataFolderTheAnsiCodePageCannotSpell) {
  RoamingFolder roaming(L"halvern-\u03a9\u03bc\u03ad\u03b3\u03b1");
  {
    HostWindow parent;
    EditorSession session;
    ASSERT_TRUE(session.Open(parent.Id()));
    session.Run(40);
    // From the handle's corner to about 1.37 times the size, which snaps to 1.25.
    parent.Press(645, 433);
    session.Run(30);
    for (int step = 1; step <= 4; ++step) {
      parent.DragTo(645 + step * 60, 433 + step * 40);
      session.Run(40);
    }
    parent.Release(885, 593);
    session.Run(60);
    int width = 0, height = 0;
    parent.ChildSize(width, height);
    EXPECT_EQ(width, 812);
    EXPECT_EQ(height, 547);
  }
  EXPECT_TRUE(std::filesystem::exists(roaming.Path() / L"Brackwater Audio" / L"Preferences" /
                                      L"halvern-display-scale.txt"));
  HostWindow parent;
  EditorSession session;
  ASSERT_TRUE(session.Open(parent.Id()));
  session.Run(40);
  int width = 0, height = 0;
  parent.ChildSize(width, height);
  EXPECT_EQ(width, 812);
  EXPECT_EQ(height, 547);
}

}  // namespace
