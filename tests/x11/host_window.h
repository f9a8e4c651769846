#pragma once

// A host's parent window on a private X server, and a user's hand on it (XTest).
#include <cstdint>
#include <string>
#include <vector>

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

// Where a point of the editor lies in the parent at draw scale 1.
inline int Px(double points) {
  return static_cast<int>(points);
}

}  // namespace x11test
