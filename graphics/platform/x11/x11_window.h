#pragma once

#include <cstdint>
#include <functional>

struct _XDisplay;
union _XEvent;

namespace fw::gui {

// One editor window on its own Xlib connection: a child of the host's window, the
// pixel buffer shown in it (through MIT-SHM where the server offers it), cursors, the
// pointer and the display's DPI. X errors on this connection are counted instead of
// ending the process, so a parent the server refuses is reported as a failed open.
// Main thread only; the host's own connection is never touched.
class X11Window {
 public:
  X11Window() = default;
  ~X11Window();
  X11Window(const X11Window&) = delete;
  X11Window& operator=(const X11Window&) = delete;

  // Creates and maps a width × height pixel child window of parent; false when there is
  // no display or the server refuses the parent.
  bool Open(unsigned long parent, int width, int height);
  void Close();
  bool IsOpen() const { return display_ != nullptr; }
  unsigned long Id() const { return window_; }
  int ConnectionFd() const;

  void Resize(int width, int height);
  // Copies the rectangle (x, y, w, h) of a premultiplied BGRA buffer of bufferWidth ×
  // bufferHeight pixels, rows of bufferWidth × 4 bytes, to the same place in the window.
  void Present(const uint8_t* pixels, int bufferWidth, int bufferHeight, int x, int y, int w,
               int h);
  // Waits until the server has drawn everything sent so far.
  void Sync();

  // Handles every event that has arrived; also notices the window's destruction and
  // changes of the display's resources.
  void ProcessEvents(const std::function<void(const _XEvent&)>& handler);
  // Gives a key event the editor did not use to the host's window.
  void ForwardToParent(const _XEvent& keyEvent);

  // Font cursor for a shape code (0 arrow … 13 help; others the arrow), or none at all.
  void ShowCursor(int shape);
  void HideCursor();
  // Moves the pointer to (x, y) pixels of the window.
  void WarpPointer(int x, int y);
  void TakeFocus(unsigned long time);

  // round(Xft.dpi / 96), at least 1; 1 when the server does not say.
  int DpiFactor() const { return dpiFactor_; }
  // The double-click interval (the multiClickTime resource, 400 ms by default).
  unsigned long MultiClickTime() const { return multiClickTime_; }
  bool UsesSharedMemory() const { return shmImage_ != nullptr; }

 private:
  struct SharedImage;
  void ReadResources();
  bool CreateSharedImage(int width, int height);
  void ReleaseSharedImage();
  void PutImage(const uint8_t* pixels, int bufferWidth, int bufferHeight, int x, int y, int w,
                int h);

  _XDisplay* display_ = nullptr;
  unsigned long window_ = 0;
  unsigned long parent_ = 0;
  unsigned long colormap_ = 0;
  void* visual_ = nullptr;
  void* gc_ = nullptr;
  bool windowAlive_ = false;
  unsigned long cursors_[14] = {};
  unsigned long blankCursor_ = 0;
  SharedImage* shmImage_ = nullptr;
  bool shmAvailable_ = false;
  int dpiFactor_ = 1;
  unsigned long multiClickTime_ = 400;
  unsigned long resourceManagerAtom_ = 0;
};

}  // namespace fw::gui
