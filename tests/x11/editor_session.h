#pragma once

// The editor of the built module in a window of a test-made parent on a private X
// server, driven as a user would (XTest) while the test host runs its main loop.
#include <cstdint>
#include <string>
#include <vector>

#include "tests/host/test_host.h"
#include "tests/x11/xvfb.h"

struct _XDisplay;

namespace x11test {

using XWindow = unsigned long;

// The server, started once for the test program.
XvfbServer& Server();

// The test's own connection, with a parent window as a host would make it.
class HostWindow {
 public:
  explicit HostWindow(int width = 1400, int height = 1000);
  ~HostWindow();
  HostWindow(const HostWindow&) = delete;
  HostWindow& operator=(const HostWindow&) = delete;

  _XDisplay* Display() const { return display_; }
  XWindow Id() const { return window_; }
  // Destroys the parent now, as a host that closes its window first does.
  void Destroy();
  // The editor's window: the one child of the parent (0 when there is none).
  XWindow Child() const;
  void ChildSize(int& width, int& height) const;
  // Premultiplied BGRA words of the child window, alpha ignored.
  std::vector<uint32_t> Screenshot(int& width, int& height) const;

  // Pointer input through XTest, in pixels of the parent window (which sits at the
  // root's origin).
  void MoveTo(int x, int y) const;
  void MoveBy(int dx, int dy) const;
  void Button(unsigned button, bool down) const;
  void PointerAt(int& x, int& y) const;

 private:
  _XDisplay* display_ = nullptr;
  XWindow window_ = 0;
};

// One Halvern instance with the editor's gui extension, initialised, not activated.
// Used by tests and benchmarks alike, so it reports failures by its answers.
class EditorSession {
 public:
  EditorSession();
  explicit EditorSession(testhost::HostConfig config);
  ~EditorSession();

  static testhost::HostConfig Config(testhost::Offer fdSupport = testhost::Offer::Full,
                                     testhost::Offer timerSupport = testhost::Offer::Full);

  const clap_plugin_t* Get() const { return plugin.get(); }
  const clap_plugin_gui_t* Gui() const { return gui_; }
  bool Initialised() const { return initialised_; }
  bool Open(XWindow parent);
  // Runs the host's main loop for about ms milliseconds.
  void Run(int ms);
  // The parameter's value as the host reads it (NaN when it cannot).
  double Value(clap_id param) const;
  // Gesture and value events the plug-in queued for the host, as a flush delivers them.
  testhost::OutputEvents Flush() const;
  // The editor drawn off screen at the scale, as the snapshot extension renders it.
  std::vector<uint32_t> Snapshot(double scale, uint32_t& width, uint32_t& height) const;

  testhost::InitialisedModule module;
  testhost::TestHost host;
  testhost::Plugin plugin;

 private:
  const clap_plugin_gui_t* gui_ = nullptr;
  bool initialised_ = false;
};

// Where a point of the editor lies in the parent at draw scale 1.
inline int Px(double points) {
  return static_cast<int>(points);
}

}  // namespace x11test
