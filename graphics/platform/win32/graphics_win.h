#pragma once

#include <windows.h>
// windows.h makes DrawText a macro for its own function; the context's operation of that
// name must keep it, or this unit's vtable names another function.
#undef DrawText

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <thread>

#include "graphics/cairo/graphics_cairo.h"

namespace fw::gui {

// The editor in a Win32 child window of the host's window: frames from the display's
// vertical blank (or a 15 ms window timer), window messages turned into the context's
// pointer, wheel, key and drop events, the pixel buffer copied to the window on paint,
// cursors, and a native text field and popup menu for controls that ask for them.
class GraphicsWin final : public GraphicsCairo {
 public:
  GraphicsWin(GraphicsEditorDelegate* delegate, int width, int height, int fps, float drawScale);
  ~GraphicsWin() override;

  // parent is the host's HWND.
  void* OpenWindow(void* parent) override;
  void CloseWindow() override;
  void PointerPosition(float& x, float& y) const override;

  // The frame interval for a frame rate: 1000 / fps ms, 15 when that is under 20.
  static UINT FrameIntervalMs(int fps);
  // round(dpi / 96), half away from zero; 1 when the system cannot say.
  static int DpiFactor(UINT dpi);
  HWND Window() const { return window_; }

 protected:
  void PlatformHideCursor(bool hide, bool lock) override;
  int PlatformSetCursor(int shape) override;
  void ResizePlatformWindow(int width, int height, bool hostResized) override;
  void CreatePlatformTextEntry(int paramIdx, const TextStyle& style, const Rect& bounds, int length,
                               const std::string& text) override;
  PopupMenu* CreatePlatformPopupMenu(PopupMenu& menu, const Rect& bounds, bool& isAsync) override;
  float WindowScale() const override { return static_cast<float>(windowDpiFactor_); }

 private:
  struct SyncState;
  enum EditState { kIdle = 0, kFocused = 1, kRepainted = 2, kCancel = 3, kCommit = 4 };

  static LRESULT CALLBACK WindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
  static LRESULT CALLBACK EditProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
  LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam);
  void FrameTick(bool fromSync, uint32_t counter);
  void OnPaint();
  void OnMouseMessage(UINT msg, WPARAM wParam, LPARAM lParam);
  bool OnKey(UINT msg, WPARAM wParam, LPARAM lParam);
  void OnWheel(WPARAM wParam, LPARAM lParam);
  void OnDropFiles(HDROP drop);
  MouseMods Mods(WPARAM wParam) const;
  int WindowDpiFactor() const;
  void StartFrames();
  void StopFrames();
  static void SyncThread(HWND window, std::shared_ptr<SyncState> sync);
  void DestroyTextField();
  void ApplyCursor(int shape);

  HWND window_ = nullptr;
  HWND parentWindow_ = nullptr;
  int windowDpiFactor_ = 1;
  // Frames: the vertical-blank thread posts WM_USER + 1 with its counter. What it shares
  // with the window lives as long as either, so a thread left behind never dangles.
  struct SyncState {
    std::atomic<bool> stop{false};
    std::atomic<uint32_t> counter{0};
    HANDLE ended = nullptr;
  };
  bool syncMode_ = false;
  std::thread syncThread_;
  std::shared_ptr<SyncState> sync_ = std::make_shared<SyncState>();
  uint32_t syncSkipUntil_ = 0;
  bool timerRunning_ = false;
  // Pointer.
  bool cursorHidden_ = false;
  bool cursorLocked_ = false;
  bool tabletInput_ = false;
  float hiddenX_ = 0.0f;
  float hiddenY_ = 0.0f;
  float lastMouseX_ = -1.0f;
  float lastMouseY_ = -1.0f;
  int shownCursor_ = 0;
  // The native text field.
  HWND editWindow_ = nullptr;
  WNDPROC editPreviousProc_ = nullptr;
  HFONT editFont_ = nullptr;
  HBRUSH editBrush_ = nullptr;
  int editState_ = kIdle;
  int editParam_ = -1;
  TextStyle editStyle_;
};

}  // namespace fw::gui
