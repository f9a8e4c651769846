// The editor embedded in a host's X11 window: opened through clap.gui, driven with
// XTest, its gestures and values arriving at the host, its resizes asked of the host.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "editor/panel_layout.h"
#include "engine/params.h"
#include "tests/host/editor_session.h"
#include "tests/x11/host_window.h"

// After every C++ header: Xlib's macros (None, Bool, Status) clash with their names.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace {

using testhost::EditorSession;
using testhost::GestureCounts;
using testhost::Offer;
using x11test::HostWindow;

// A preference folder of the test's own, so the remembered zoom starts at 1.
class EditorWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    // Without the server, every window call would run without a display, so the test stops here.
    ASSERT_TRUE(x11test::Server().Running()) << "Xvfb did not start";
    // Process id and test name make the folder unique, so parallel programs and the tests of one
    // program never share remembered settings; it is removed first in case an earlier run left one
    // of that name.
    folder_ = std::filesystem::temp_directory_path() /
              ("halvern-x11-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(folder_);
    ::setenv("XDG_CONFIG_HOME", folder_.c_str(), 1);
  }
  // Removing the folder afterwards leaves no remembered zoom behind for a later run.
  void TearDown() override { std::filesystem::remove_all(folder_); }

  std::filesystem::path folder_;
};

// Presses at (x, y), moves by (dx, dy) in steps, releases.
void Drag(EditorSession& session, const HostWindow& parent, int x, int y, int dx, int dy,
          int steps = 5) {
  // Each input is followed by a short run of the host's loop, so the editor handles it before the
  // next one arrives.
  parent.MoveTo(x, y);
  session.Run(30);
  parent.Button(1, true);
  session.Run(30);
  for (int i = 0; i < steps; ++i) {
    // Integer division splits the move: dx 0, dy -60 in 5 steps moves 12 pixels up each time; any
    // remainder is dropped.
    parent.MoveBy(dx / steps, dy / steps);
    session.Run(30);
  }
  parent.Button(1, false);
  session.Run(40);
}

TEST_F(EditorWindow, OpensInTheHostsWindowAndShowsWhatTheSnapshotDraws) {
  HostWindow parent;
  EditorSession session;
  ASSERT_TRUE(session.Open(parent.Id()));
  session.Run(60);
  int width = 0, height = 0;
  const std::vector<uint32_t> screen = parent.Screenshot(width, height);
  // 650 by 438 is the editor's size at zoom 1, the size the snapshot must also report.
  ASSERT_EQ(width, 650);
  ASSERT_EQ(height, 438);
  uint32_t snapWidth = 0, snapHeight = 0;
  const std::vector<uint32_t> snapshot = session.Snapshot(1.0, snapWidth, snapHeight);
  ASSERT_EQ(snapWidth, 650u);
  ASSERT_EQ(snapHeight, 438u);
  std::size_t differing = 0;
  // Sizes matched above, so both vectors hold width * height words and are compared pixel by
  // pixel.
  for (std::size_t i = 0; i < screen.size(); ++i)
    differing += screen[i] != snapshot[i];
  EXPECT_EQ(differing, 0u);
  // The host's descriptor was registered while the window was open, and only then.
  EXPECT_EQ(session.host.Count("posix_fd_support.register_fd"), 1);
  // Hiding must take the editor's window out of the parent and unregister the descriptor once.
  EXPECT_TRUE(session.Gui()->hide(session.Get()));
  EXPECT_EQ(parent.Child(), 0u);
  EXPECT_EQ(session.host.Count("posix_fd_support.unregister_fd"), 1);
}

TEST_F(EditorWindow, OnlyEmbeddedX11IsOfferedAndAParentTheServerDoesNotKnowIsRefused) {
  EditorSession session;
  const clap_plugin_gui_t* gui = session.Gui();
  EXPECT_TRUE(gui->is_api_supported(session.Get(), CLAP_WINDOW_API_X11, false));
  EXPECT_FALSE(gui->is_api_supported(session.Get(), CLAP_WINDOW_API_X11, true));
  EXPECT_FALSE(gui->is_api_supported(session.Get(), CLAP_WINDOW_API_WIN32, false));
  EXPECT_FALSE(gui->is_api_supported(session.Get(), nullptr, false));
  EXPECT_FALSE(gui->can_resize(session.Get()));  // the editor zooms from its own corner
  uint32_t w = 100, h = 100;
  // adjust_size still succeeds though can_resize is false, and answers a size of its own: 216 by
  // 146 for 100 by 100.
  EXPECT_TRUE(gui->adjust_size(session.Get(), &w, &h));
  EXPECT_EQ(w, 216u);
  EXPECT_EQ(h, 146u);
  ASSERT_TRUE(session.Gui()->create(session.Get(), CLAP_WINDOW_API_X11, false));
  clap_window_t window{};
  window.api = CLAP_WINDOW_API_X11;
  // An id no window on the server has: set_parent must refuse it, and show must then fail as well.
  window.x11 = 0x7ffffff;
  EXPECT_FALSE(session.Gui()->set_parent(session.Get(), &window));
  EXPECT_FALSE(session.Gui()->show(session.Get()));
  window.api = CLAP_WINDOW_API_WIN32;
  EXPECT_FALSE(session.Gui()->set_parent(session.Get(), &window));
  // A floating window is refused even after an embedded create.
  EXPECT_FALSE(session.Gui()->create(session.Get(), CLAP_WINDOW_API_X11, true));
}

// Drags on a fader and a knob with each way a host can pace the editor.
TEST_F(EditorWindow, DragsGiveOneGestureWithValuesWhateverPacesTheEditor) {
  struct Pacing {
    const char* name;
    Offer fds, timers;
  };
  // Each pacing builds its own parent and session, so the three passes share nothing but the
  // server.
  for (const Pacing& pacing : {Pacing{"fd and timer support", Offer::Full, Offer::Full},
                               Pacing{"timer support only", Offer::Absent, Offer::Full},
                               Pacing{"neither", Offer::Absent, Offer::Absent}}) {
    SCOPED_TRACE(pacing.name);
    HostWindow parent;
    EditorSession session(EditorSession::Config(pacing.fds, pacing.timers));
    ASSERT_TRUE(session.Open(parent.Id()));
    session.Run(40);

    const panel::Fader& predelay = panel::kFaders[0];
    const double before = session.Value(kPredelay);
    // Starts one pixel above the handle's centre at value 0 and drags 60 pixels up.
    Drag(session, parent, x11test::Px(predelay.x + 11), x11test::Px(predelay.HandleCentre(0.0) - 1),
         0, -60);
    const GestureCounts fader = session.GestureUntilEnd(kPredelay);
    EXPECT_EQ(fader.begins, 1);
    EXPECT_EQ(fader.ends, 1);
    EXPECT_GE(fader.values, 1);
    EXPECT_TRUE(fader.ordered);
    // Dragging up must raise the value.
    EXPECT_GT(session.Value(kPredelay), before);

    const panel::Knob& attack = panel::kKnobs[1];
    const double attackBefore = session.Value(kAttack);
    const int knobX = x11test::Px(attack.x + 17), knobY = x11test::Px(attack.y + 17);
    Drag(session, parent, knobX, knobY, 0, -40);
    const GestureCounts knob = session.GestureUntilEnd(kAttack);
    // The hidden pointer was held where the drag began, so no drag meets a screen edge.
    int pointerX = 0, pointerY = 0;
    // The pointer reads in root coordinates, the same as the parent's since the parent sits at the
    // root's origin.
    parent.PointerAt(pointerX, pointerY);
    EXPECT_EQ(pointerX, knobX);
    EXPECT_EQ(pointerY, knobY);
    EXPECT_EQ(knob.begins, 1);
    EXPECT_EQ(knob.ends, 1);
    EXPECT_GE(knob.values, 1);
    EXPECT_NE(session.Value(kAttack), attackBefore);
  }
}

TEST_F(EditorWindow, WheelNotchesStepTheValue) {
  HostWindow parent;
  EditorSession session;
  ASSERT_TRUE(session.Open(parent.Id()));
  const panel::Fader& room = panel::kFaders[1];
  // Puts the pointer on the room fader's handle at value 0.5, so a notch has room to move either
  // way.
  parent.MoveTo(x11test::Px(room.x + 11), x11test::Px(room.HandleCentre(0.5)));
  session.Run(30);
  const double before = session.Value(kRoomSize);
  // Buttons 4 and 5 are the wheel's up and down notches, each sent as a press and a release.
  parent.Button(4, true);
  parent.Button(4, false);
  session.Run(40);
  const double up = session.Value(kRoomSize);
  EXPECT_GT(up, before);
  parent.Button(5, true);
  parent.Button(5, false);
  parent.Button(5, true);
  parent.Button(5, false);
  session.Run(40);
  // Two notches down take twice the one notch up.
  EXPECT_NEAR(up - session.Value(kRoomSize), 2 * (up - before), 1e-9);
}

TEST_F(EditorWindow, TheCornerAsksTheHostOncePerStepAndSnapsAndTheSizeSurvivesReopening) {
  HostWindow parent;
  EditorSession session;
  ASSERT_TRUE(session.Open(parent.Id()));
  session.Run(40);
  // Only the resize requests made by the corner drag are counted from here.
  session.host.ClearCalls();
  // From the handle's corner to about 1.37 times the size, in four steps.
  parent.MoveTo(645, 433);
  session.Run(30);
  parent.Button(1, true);
  session.Run(30);
  for (int step = 1; step <= 4; ++step) {
    // Four steps of 60 by 40 end at 885, 593; the last request, 812 by 547, is 1.25 times 650 by
    // 438 truncated, so the size snaps to a step rather than following the pointer.
    parent.MoveTo(645 + step * 60, 433 + step * 40);
    session.Run(40);
  }
  parent.Button(1, false);
  session.Run(60);
  const std::vector<testhost::HostCall> requests = session.host.Calls("gui.request_resize");
  // At most one request per step and one at release, and neighbouring requests never repeat a
  // size.
  ASSERT_GE(requests.size(), 2u);
  ASSERT_LE(requests.size(), 5u);
  for (std::size_t i = 1; i < requests.size(); ++i)
    EXPECT_NE(requests[i].args, requests[i - 1].args);
  EXPECT_EQ(requests.back().args, (std::vector<std::string>{"812", "547"}));
  int width = 0, height = 0;
  parent.ChildSize(width, height);
  EXPECT_EQ(width, 812);
  EXPECT_EQ(height, 547);

  uint32_t w = 0, h = 0;
  // Hide and show, and then destroy and reopen, must each keep 812 by 547: the size outlives the
  // window.
  ASSERT_TRUE(session.Gui()->hide(session.Get()));
  ASSERT_TRUE(session.Gui()->show(session.Get()));
  session.Run(30);
  parent.ChildSize(width, height);
  EXPECT_EQ(width, 812);
  EXPECT_EQ(height, 547);
  session.Gui()->destroy(session.Get());
  ASSERT_TRUE(session.Open(parent.Id()));
  session.Run(30);
  parent.ChildSize(width, height);
  EXPECT_EQ(width, 812);
  EXPECT_EQ(height, 547);
  ASSERT_TRUE(session.Gui()->get_size(session.Get(), &w, &h));
  EXPECT_EQ(w, 812u);
  EXPECT_EQ(h, 547u);
}

TEST_F(EditorWindow, AHostThatDestroysItsWindowFirstOrNeverCallsCreateLosesNothing) {
  HostWindow parent;
  {
    EditorSession session;
    ASSERT_TRUE(session.Open(parent.Id()));
    session.Run(30);
    parent.Destroy();  // the editor's window goes with it
    session.Run(40);
    // destroy must succeed after the parent, and so the editor's window, is already gone.
    session.Gui()->destroy(session.Get());
  }
  HostWindow other;
  EditorSession session;
  clap_window_t window{};
  window.api = CLAP_WINDOW_API_X11;
  window.x11 = other.Id();
  // set_parent with no create before it, as a host that never calls create does.
  ASSERT_TRUE(session.Gui()->set_parent(session.Get(), &window));
  session.Run(30);
  session.plugin.Destroy();  // the open editor is closed before what its frames use
  // Once the plug-in is destroyed the parent must have no child left.
  EXPECT_EQ(other.Child(), 0u);
}

TEST_F(EditorWindow, AHostSizeSetBeforeOpeningIsTheSizeItOpensAt) {
  HostWindow parent;
  EditorSession session;
  ASSERT_TRUE(session.Gui()->create(session.Get(), CLAP_WINDOW_API_X11, false));
  // Set before set_parent, so the window opens at 975 by 657, 1.5 times 650 by 438, instead of at
  // zoom 1.
  EXPECT_TRUE(session.Gui()->set_size(session.Get(), 975, 657));
  clap_window_t window{};
  window.api = CLAP_WINDOW_API_X11;
  window.x11 = parent.Id();
  ASSERT_TRUE(session.Gui()->set_parent(session.Get(), &window));
  session.Run(30);
  int width = 0, height = 0;
  parent.ChildSize(width, height);
  EXPECT_EQ(width, 975);
  EXPECT_EQ(height, 657);
}

TEST_F(EditorWindow, AFaderDragRepaintsOnlyTheFader) {
  HostWindow parent;
  EditorSession session;
  ASSERT_TRUE(session.Open(parent.Id()));
  session.Run(60);
  // Paint a marker over the whole editor from the host's side: whatever the editor shows
  // again afterwards is what it repainted.
  GC gc = XCreateGC(parent.Display(), parent.Child(), 0, nullptr);
  XSetForeground(parent.Display(), gc, 0x00ff00);
  // Fills the whole 650 by 438 window with green; any pixel that is no longer green was drawn
  // again by the editor.
  XFillRectangle(parent.Display(), parent.Child(), gc, 0, 0, 650, 438);
  XFreeGC(parent.Display(), gc);
  // The fill must reach the server before the drag begins.
  XSync(parent.Display(), False);
  const panel::Fader& damping = panel::kFaders[2];
  Drag(session, parent, x11test::Px(damping.x + 11), x11test::Px(damping.HandleCentre(0.5)), 0, -30,
       3);
  int width = 0, height = 0;
  const std::vector<uint32_t> screen = parent.Screenshot(width, height);
  const panel::Box bounds = damping.Bounds();
  std::size_t repaintedInside = 0, repaintedOutside = 0;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      // Green pixels were not repainted; 2 pixels of slack around the fader's bounds admit a
      // repaint area slightly larger than its box.
      if (screen[static_cast<std::size_t>(y) * width + x] == 0x00ff00) continue;
      const bool inside = x >= bounds.left - 2 && x < bounds.right + 2 && y >= bounds.top - 2 &&
                          y < bounds.bottom + 2;
      (inside ? repaintedInside : repaintedOutside)++;
    }
  }
  EXPECT_GT(repaintedInside, 0u);
  EXPECT_EQ(repaintedOutside, 0u);
}

TEST_F(EditorWindow, KeysTheEditorDoesNotUseGoBackToTheHostsWindow) {
  HostWindow parent;
  Display* d = parent.Display();
  // Selecting key events on the parent lets the test read the keys the editor hands back.
  XSelectInput(d, parent.Id(), KeyPressMask | KeyReleaseMask);
  EditorSession session;
  ASSERT_TRUE(session.Open(parent.Id()));
  parent.MoveTo(300, 200);
  parent.Button(1, true);  // a click gives the editor the keyboard
  parent.Button(1, false);
  session.Run(30);
  XTestFakeKeyEvent(d, XKeysymToKeycode(d, XK_space), True, CurrentTime);
  XTestFakeKeyEvent(d, XKeysymToKeycode(d, XK_space), False, CurrentTime);
  XSync(d, False);
  session.Run(40);
  int forwarded = 0;
  while (XPending(d) > 0) {
    XEvent event;
    XNextEvent(d, &event);
    // send_event marks events made with XSendEvent, so only keys the editor forwarded count, not
    // any the server delivered.
    if ((event.type == KeyPress || event.type == KeyRelease) && event.xkey.send_event &&
        XLookupKeysym(&event.xkey, 0) == XK_space) {
      ++forwarded;
    }
  }
  // One press and one release.
  EXPECT_EQ(forwarded, 2);
}

// The display's resources as a desktop sets them; an empty text removes them.
void SetResources(const HostWindow& window, const std::string& text) {
  Display* d = window.Display();
  if (text.empty()) {
    // The root window's RESOURCE_MANAGER property holds the Xft.dpi setting; deleting it leaves
    // none.
    XDeleteProperty(d, DefaultRootWindow(d), XA_RESOURCE_MANAGER);
  } else {
    XChangeProperty(d, DefaultRootWindow(d), XA_RESOURCE_MANAGER, XA_STRING, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(text.data()),
                    static_cast<int>(text.size()));
  }
  // The property must change on the server before the editor next reads it.
  XSync(d, False);
}

TEST_F(EditorWindow, TheDisplaysDpiRoundedToAWholeFactorScalesTheWindow) {
  HostWindow parent;
  SetResources(parent, "Xft.dpi:\t144\n");  // 1.5 rounds to 2
  EditorSession session;
  ASSERT_TRUE(session.Open(parent.Id()));
  session.Run(40);
  int width = 0, height = 0;
  parent.ChildSize(width, height);
  // 1300 by 876 is twice 650 by 438.
  EXPECT_EQ(width, 1300);
  EXPECT_EQ(height, 876);
  SetResources(parent, "Xft.dpi:\t120\n");  // 1.25 rounds to 1, at the next frame
  session.Run(60);
  parent.ChildSize(width, height);
  EXPECT_EQ(width, 650);
  EXPECT_EQ(height, 438);
  // Clears the resources so later tests on the shared server start without a dpi.
  SetResources(parent, "");
}

TEST_F(EditorWindow, TwoInstancesWorkSideBySide) {
  HostWindow parentA, parentB;
  EditorSession a, b;
  ASSERT_TRUE(a.Open(parentA.Id()));
  ASSERT_TRUE(b.Open(parentB.Id()));
  a.Run(30);
  b.Run(30);
  // The second parent lies on top: drag there and only b's parameter moves.
  const panel::Fader& wet = panel::kFaders[9];
  const double aBefore = a.Value(kWetLevel), bBefore = b.Value(kWetLevel);
  // The handle's centre is taken at b's current value, so the press lands on b's handle.
  parentB.MoveTo(x11test::Px(wet.x + 11), x11test::Px(wet.HandleCentre(bBefore)));
  b.Run(20);
  parentB.Button(1, true);
  b.Run(20);
  parentB.MoveBy(0, 30);
  b.Run(30);
  // a runs its loop too, so any events it got are handled; its value must still stay unchanged.
  a.Run(10);
  parentB.Button(1, false);
  b.Run(30);
  a.Run(10);
  EXPECT_EQ(a.Value(kWetLevel), aBefore);
  EXPECT_NE(b.Value(kWetLevel), bBefore);
  // Hiding a must leave b's window in place.
  EXPECT_TRUE(a.Gui()->hide(a.Get()));
  b.Run(20);
  EXPECT_NE(parentB.Child(), 0u);
}

}  // namespace
