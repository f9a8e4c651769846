/*
 * Connects a test to the program's one Xvfb server and makes a mapped window at the root's origin
 * as a host's parent, then reads and drives the editor's window inside it. Each HostWindow has its
 * own display connection. Input goes through XTest, and each call ends with XSync so the server
 * has applied it before the test runs the host's loop. Without a server or connection, display_
 * stays null and window_ 0.
 */
#include "tests/x11/host_window.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

namespace x11test {

XvfbServer& Server() {
  // Built on first call, so Xvfb starts only when a test first needs it and is stopped when
  // statics are destroyed at exit.
  static XvfbServer server;
  return server;
}

HostWindow::HostWindow(int width, int height) {
  if (!Server().Running()) return;
  display_ = XOpenDisplay(Server().Display().c_str());
  if (!display_) return;
  window_ =
      XCreateSimpleWindow(display_, DefaultRootWindow(display_), 0, 0, static_cast<unsigned>(width),
                          static_cast<unsigned>(height), 0, 0, 0x303030);
  XMapWindow(display_, window_);
  // Waits until the window exists and is mapped, so a plug-in given its id can use it at once.
  XSync(display_, False);
}

HostWindow::~HostWindow() {
  if (!display_) return;
  Destroy();
  XCloseDisplay(display_);
}

void HostWindow::Destroy() {
  if (!window_) return;
  XDestroyWindow(display_, window_);
  XSync(display_, False);
  window_ = 0;
}

XWindow HostWindow::Child() const {
  ::Window root = 0, parent = 0, *children = nullptr;
  unsigned count = 0;
  ::Window child = 0;
  if (XQueryTree(display_, window_, &root, &parent, &children, &count) && count > 0) {
    // XQueryTree lists children from bottom to top, so the last one is the topmost.
    child = children[count - 1];
  }
  if (children) XFree(children);
  return child;
}

void HostWindow::ChildSize(int& width, int& height) const {
  width = height = 0;
  XWindowAttributes attributes{};
  if (::Window child = Child(); child && XGetWindowAttributes(display_, child, &attributes)) {
    width = attributes.width;
    height = attributes.height;
  }
}

std::vector<uint32_t> HostWindow::Screenshot(int& width, int& height) const {
  ChildSize(width, height);
  std::vector<uint32_t> pixels;
  if (width <= 0 || height <= 0) return pixels;
  XImage* image = XGetImage(display_, Child(), 0, 0, static_cast<unsigned>(width),
                            static_cast<unsigned>(height), AllPlanes, ZPixmap);
  if (!image) return pixels;
  pixels.reserve(static_cast<size_t>(width) * height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x)
      pixels.push_back(static_cast<uint32_t>(XGetPixel(image, x, y)) & 0xffffff);
  }
  XDestroyImage(image);
  return pixels;
}

void HostWindow::MoveTo(int x, int y) const {
  // Screen -1 means the current screen; root coordinates equal the parent's because it sits at the
  // origin.
  XTestFakeMotionEvent(display_, -1, x, y, CurrentTime);
  XSync(display_, False);
}

void HostWindow::MoveBy(int dx, int dy) const {
  XTestFakeRelativeMotionEvent(display_, dx, dy, CurrentTime);
  XSync(display_, False);
}

void HostWindow::Button(unsigned button, bool down) const {
  XTestFakeButtonEvent(display_, button, down ? True : False, CurrentTime);
  XSync(display_, False);
}

void HostWindow::PointerAt(int& x, int& y) const {
  ::Window root = 0, child = 0;
  int wx = 0, wy = 0;
  unsigned mask = 0;
  // x and y get root coordinates; the window-relative ones are discarded.
  XQueryPointer(display_, window_, &root, &child, &x, &y, &wx, &wy, &mask);
}

}  // namespace x11test
