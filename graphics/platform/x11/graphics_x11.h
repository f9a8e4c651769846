#pragma once

#include <memory>

#include "framework/timer.h"
#include "graphics/cairo/graphics_cairo.h"
#include "graphics/platform/x11/x11_window.h"

namespace fw::gui {

// The editor in an X11 child window of the host's window: frames on a 15 ms timer on
// the host's main thread (the API binding's clock), the connection's events read as soon
// as the host reports them or else at each frame, only the repainted rectangles shown.
class GraphicsX11 final : public GraphicsCairo {
 public:
  GraphicsX11(GraphicsEditorDelegate* delegate, int width, int height, int fps, float drawScale);
  ~GraphicsX11() override;

  // parent is the host's X window id.
  void* OpenWindow(void* parent) override;
  void CloseWindow() override;
  void PointerPosition(float& x, float& y) const override;

  // One frame: events, a changed DPI, then the dirty controls painted and shown.
  void Tick();
  // The frame interval for a frame rate: 1000 / fps ms, 15 when that is under 20.
  static uint32_t FrameIntervalMs(int fps);
  const X11Window& Window() const { return window_; }

 protected:
  void PlatformHideCursor(bool hide, bool lock) override;
  int PlatformSetCursor(int shape) override;
  void ResizePlatformWindow(int width, int height, bool hostResized) override;
  float WindowScale() const override;

 private:
  struct Input;
  void ProcessEvents();
  void PresentPixels(const Rect& pointsRect);

  X11Window window_;
  std::unique_ptr<Input> input_;
  std::unique_ptr<Timer> frameTimer_;
  int watchedFd_ = -1;
  bool cursorHidden_ = false;
  bool cursorLocked_ = false;
  float hiddenX_ = 0.0f;
  float hiddenY_ = 0.0f;
  int shownCursor_ = 0;
};

}  // namespace fw::gui
