#pragma once

// A host's parent window on the Windows desktop, and a user's hand on it (window
// messages posted to the editor's window, as the system sends them for a mouse).
#include <windows.h>

#include <cstdint>
#include <vector>

namespace win32test {

class HostWindow {
 public:
  explicit HostWindow(int width = 1400, int height = 1000);
  ~HostWindow();
  HostWindow(const HostWindow&) = delete;
  HostWindow& operator=(const HostWindow&) = delete;

  HWND Handle() const { return window_; }
  uintptr_t Id() const { return reinterpret_cast<uintptr_t>(window_); }
  // Destroys the parent now, as a host that closes its window first does.
  void Destroy();
  // The editor's window: the parent's child of the editor's class (null when none).
  HWND Child() const;
  void ChildSize(int& width, int& height) const;
  // The child window's pixels as BGR words, copied from its device context.
  std::vector<uint32_t> Screenshot(int& width, int& height) const;

  // The left button pressed at, dragged to and released at points of the child window.
  void Press(int x, int y) const;
  void DragTo(int x, int y) const;
  void Release(int x, int y) const;
  // A key pressed and released while the editor's window has the focus.
  void Key(WPARAM virtualKey) const;
  // Key messages that reached the parent (as a host's window sees keys handed back).
  int KeysReceived() const { return keysReceived_; }

 private:
  void Post(UINT message, WPARAM keys, int x, int y) const;
  static LRESULT CALLBACK WindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

  HWND window_ = nullptr;
  int keysReceived_ = 0;
};

}  // namespace win32test
