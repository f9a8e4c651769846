/*
 * Runs the editor in an X11 child window of the host's window. The nested Input struct takes each
 * X event that ProcessEvents fetches and turns it into the context's pointer, wheel and key calls,
 * tracking held buttons, the last pointer position and the last press for double clicks.
 * OpenWindow opens the window, then starts a frame timer and a watch on the connection's fd
 * through the delegate, and both of these process events. Each Tick paints the dirty regions and
 * copies them from the pixel buffer to the window. CloseWindow stops the timer and the watch
 * before closing.
 */
#include "graphics/platform/x11/graphics_x11.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "framework/graphics_editor_delegate.h"

// Xlib's event names are macros; two of them are names of the context's own types.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
// The event values are kept before the macros go, so the switch in Input::Handle can still match
// key events.
constexpr int kXKeyPress = KeyPress;
constexpr int kXKeyRelease = KeyRelease;
#undef KeyPress
#undef KeyRelease

namespace fw::gui {
namespace {

// A Latin-1 byte from XLookupString as the UTF-8 text of the key.
void Utf8FromLatin1(unsigned char c, char (&out)[5]) {
  // ASCII passes through unchanged; higher bytes become two UTF-8 bytes, e.g. 0xE9 gives 0xC3
  // 0xA9.
  if (c < 0x80) {
    out[0] = static_cast<char>(c);
    out[1] = 0;
  } else {
    out[0] = static_cast<char>(0xC0 | (c >> 6));
    out[1] = static_cast<char>(0x80 | (c & 0x3F));
    out[2] = 0;
  }
}

}  // namespace

// Turns the window's X events into the context's pointer, wheel and key calls.
struct GraphicsX11::Input {
  explicit Input(GraphicsX11& g) : g(g) {}

  void Handle(const XEvent& e) {
    switch (e.type) {
      case Expose:
        OnExpose(e.xexpose);
        break;
      case ButtonPress:
        Press(e.xbutton);
        break;
      case ButtonRelease:
        Release(e.xbutton);
        break;
      case MotionNotify:
        Motion(e.xmotion);
        break;
      case LeaveNotify:
        // Leaving the window while a button is held is not reported, so a drag carried outside the
        // window does not count as the pointer leaving.
        if (!buttons) g.PointerLeft();
        break;
      case kXKeyPress:
      case kXKeyRelease:
        Key(e);
        break;
      default:
        break;
    }
  }

  MouseMods Mods(unsigned state) const {
    MouseMods mods;
    // The middle button sets neither flag, and Mod1 is read as alt.
    mods.left = (state & Button1Mask) != 0;
    mods.right = (state & Button3Mask) != 0;
    mods.shift = (state & ShiftMask) != 0;
    mods.ctrl = (state & ControlMask) != 0;
    mods.alt = (state & Mod1Mask) != 0;
    return mods;
  }

  void OnExpose(const XExposeEvent& e) {
    // The buffer already holds the picture: show it again without repainting.
    const float s = g.BackingScale();
    // Event coordinates are device pixels; dividing by the backing scale gives context units, e.g.
    // x 200 at scale 2 becomes 100.
    g.PresentPixels({e.x / s, e.y / s, (e.x + e.width) / s, (e.y + e.height) / s});
  }

  void Press(const XButtonEvent& e) {
    const float s = g.BackingScale();
    const float x = e.x / s, y = e.y / s;
    MouseMods mods = Mods(e.state);
    // Buttons 4 to 7 are vertical and sideways scrolling: 4 and 7 give +1, 5 and 6 give -1. Only
    // their presses are used, since Release drops buttons above 3.
    if (e.button >= 4 && e.button <= 7) {
      // One notch per click; up and right raise the value.
      const float delta = e.button == 4 || e.button == 7 ? 1.0f : -1.0f;
      g.Wheel(x, y, mods, delta);
      return;
    }
    if (e.button != Button1 && e.button != Button2 && e.button != Button3) return;
    mods.left = e.button == Button1;
    mods.right = e.button == Button3;
    // Bit n marks button n as held; Release clears it, and Motion reads bits 1 and 3 to tell a
    // drag from a hover.
    buttons |= 1u << e.button;
    g.window_.TakeFocus(e.time);
    lastX = x;
    lastY = y;
    // X has no double click of its own: a second press of the same button soon after the
    // first and close to it is one.
    const bool isDouble = e.button == lastPressButton &&
                          e.time - lastPressTime <= g.window_.MultiClickTime() &&
                          std::abs(e.x - lastPressX) <= 4 && std::abs(e.y - lastPressY) <= 4;
    if (isDouble) {
      // Clearing the remembered button makes a third quick press a single click again. The double
      // click takes the place of the pointer-down, yet the button's bit stays set, so its release
      // still sends PointerUp.
      lastPressButton = 0;
      g.PointerDoubleClick(x, y, mods);
      return;
    }
    lastPressButton = e.button;
    lastPressTime = e.time;
    lastPressX = e.x;
    lastPressY = e.y;
    // A press carries zero deltas and is passed as a one-element span.
    PointerEvent down{x, y, 0.0f, 0.0f, mods};
    g.PointerDown({&down, 1});
  }

  void Release(const XButtonEvent& e) {
    // A release is dropped unless its press set the button's bit, so each PointerUp follows a
    // press seen here.
    if (e.button < Button1 || e.button > Button3 || !(buttons & (1u << e.button))) return;
    buttons &= ~(1u << e.button);
    const float s = g.BackingScale();
    MouseMods mods = Mods(e.state);
    mods.left = e.button == Button1;
    mods.right = e.button == Button3;
    PointerEvent up{e.x / s, e.y / s, 0.0f, 0.0f, mods};
    g.PointerUp({&up, 1});
  }

  void Motion(const XMotionEvent& e) {
    const float s = g.BackingScale();
    const float x = e.x / s, y = e.y / s;
    const MouseMods mods = Mods(e.state);
    // Only a held left or right button makes a drag; holding the middle button still hovers.
    if (!(buttons & ((1u << Button1) | (1u << Button3)))) {
      lastX = x;
      lastY = y;
      g.PointerHover(x, y, mods);
      return;
    }
    const float dX = x - lastX, dY = y - lastY;
    lastX = x;
    lastY = y;
    // A motion with no change, such as one landing on the warp target below, sends no drag.
    if (dX != 0.0f || dY != 0.0f) {
      PointerEvent drag{x, y, dX, dY, mods};
      g.PointerDrag({&drag, 1});
    }
    if (g.cursorLocked_ && (x != g.hiddenX_ || y != g.hiddenY_)) {
      // Back to where the drag began, so a long drag never meets the screen's edge.
      g.window_.WarpPointer(static_cast<int>(std::lround(g.hiddenX_ * s)),
                            static_cast<int>(std::lround(g.hiddenY_ * s)));
      // The last position takes the warp target, so the next delta is measured from the anchor
      // rather than from where the pointer had moved.
      lastX = g.hiddenX_;
      lastY = g.hiddenY_;
    }
  }

  void Key(const XEvent& e) {
    XKeyEvent key = e.xkey;
    char text[8] = {};
    KeySym keysym = NoSymbol;
    // Text longer than one byte skips the context and goes straight to the parent; a count of 0
    // still passes the keysym, with empty text.
    const int count = XLookupString(&key, text, sizeof text, &keysym, nullptr);
    bool handled = false;
    if (count <= 1) {
      KeyPress press;
      press.virtualKey = static_cast<int32_t>(keysym);
      if (count == 1) Utf8FromLatin1(static_cast<unsigned char>(text[0]), press.utf8);
      press.shift = (key.state & ShiftMask) != 0;
      press.ctrl = (key.state & ControlMask) != 0;
      press.alt = (key.state & Mod1Mask) != 0;
      handled =
          e.type == kXKeyPress ? g.OnKeyDown(lastX, lastY, press) : g.OnKeyUp(lastX, lastY, press);
    }
    if (!handled) g.window_.ForwardToParent(e);
  }

  GraphicsX11& g;
  unsigned buttons = 0;
  float lastX = -1.0f;
  float lastY = -1.0f;
  unsigned lastPressButton = 0;
  Time lastPressTime = 0;
  int lastPressX = 0;
  int lastPressY = 0;
};

GraphicsX11::GraphicsX11(GraphicsEditorDelegate* delegate, int width, int height, int fps,
                         float drawScale)
    : GraphicsCairo(delegate, width, height, fps, drawScale),
      input_(std::make_unique<Input>(*this)) {}

// CloseWindow stops the timer and the fd watch, whose callbacks capture this.
GraphicsX11::~GraphicsX11() {
  CloseWindow();
}

uint32_t GraphicsX11::FrameIntervalMs(int fps) {
  // Zero or negative fps gives 15 ms; 60 fps gives 16, which is under 20 and so becomes 15; 30 fps
  // gives 33.
  const uint32_t interval = fps > 0 ? static_cast<uint32_t>(1000 / fps) : 15;
  return interval < 20 ? 15 : interval;
}

void* GraphicsX11::OpenWindow(void* parent) {
  // Reopening keeps the size the window has now.
  CloseWindow();
  const unsigned long parentId = reinterpret_cast<uintptr_t>(parent);
  // The DPI is known only once the connection is open: the window starts at scale 1 and
  // the open sequence resizes it to the display's factor.
  if (!window_.Open(parentId, static_cast<int>(Width() * DrawScale()),
                    static_cast<int>(Height() * DrawScale()))) {
    return nullptr;
  }
  // A fresh Input forgets held buttons, positions and click history from before.
  input_ = std::make_unique<Input>(*this);
  RunOpenSequence();
  GraphicsEditorDelegate* delegate = Delegate();
  if (delegate) {
    if (TimerClock* clock = delegate->EditorTimerClock()) {
      frameTimer_ = StartTimer(
          *clock, [this](Timer&) { Tick(); }, FrameIntervalMs(FPS()));
    }
    const int fd = window_.ConnectionFd();
    // watchedFd_ is set only when the delegate accepts the watch, so CloseWindow unwatches only a
    // watch that exists.
    if (delegate->WatchEditorFd(fd, [this] { ProcessEvents(); })) watchedFd_ = fd;
  }
  // The first picture at once, not one frame later.
  Tick();
  // The X window id is returned as the handle.
  return reinterpret_cast<void*>(static_cast<uintptr_t>(window_.Id()));
}

void GraphicsX11::CloseWindow() {
  if (!window_.IsOpen()) return;
  // Nothing may tick into what is freed below.
  frameTimer_.reset();
  if (watchedFd_ >= 0 && Delegate()) Delegate()->UnwatchEditorFd(watchedFd_);
  watchedFd_ = -1;
  RemoveAllControls();
  // Both cursor flags are reset so the next open starts from a shown cursor.
  cursorHidden_ = cursorLocked_ = false;
  window_.Close();
}

void GraphicsX11::PointerPosition(float& x, float& y) const {
  // Context units, or -1 before any pointer event.
  x = input_->lastX;
  y = input_->lastY;
}

void GraphicsX11::ProcessEvents() {
  window_.ProcessEvents([this](const XEvent& e) { input_->Handle(e); });
}

void GraphicsX11::Tick() {
  if (!window_.IsOpen()) return;
  ProcessEvents();
  // The display's scale is not applied while a button is held, so a drag's coordinates keep one
  // scale throughout.
  if (!input_->buttons && window_.DpiFactor() != static_cast<int>(ScreenScale())) {
    ApplyScreenScale(static_cast<float>(window_.DpiFactor()));
  }
  RectList rects;
  // With nothing dirty there is no paint and no copy.
  if (!CollectDirtyRects(rects)) return;
  MarkAllClean();
  Paint(rects);
  // Aligning to device pixels and then merging rects keeps each copy to whole pixels and to fewer
  // calls.
  rects.PixelAlign(BackingScale());
  rects.Optimize();
  for (int i = 0; i < rects.Size(); ++i)
    PresentPixels(rects.Get(i));
}

void GraphicsX11::PresentPixels(const Rect& r) {
  const float s = BackingScale();
  // Left and top are floored and right and bottom ceiled, so a fractional rect is fully covered,
  // e.g. 10.3 to 20.6 at scale 1 copies 10 to 21.
  const int left = static_cast<int>(std::floor(r.left * s));
  const int top = static_cast<int>(std::floor(r.top * s));
  const int right = static_cast<int>(std::ceil(r.right * s));
  const int bottom = static_cast<int>(std::ceil(r.bottom * s));
  window_.Present(PixelData(), PixelBufferWidth(), PixelBufferHeight(), left, top, right - left,
                  bottom - top);
}

void GraphicsX11::PlatformHideCursor(bool hide, bool lock) {
  // Asking for the current state again does nothing, so the saved anchor is not overwritten.
  if (hide == cursorHidden_) return;
  if (hide) {
    // The position where hiding began is the anchor that Motion warps back to while locked.
    hiddenX_ = input_->lastX;
    hiddenY_ = input_->lastY;
    window_.HideCursor();
    cursorHidden_ = true;
    cursorLocked_ = lock;
    return;
  }
  // A locked pointer is returned to its anchor, and Input's last position follows it so the next
  // delta starts there.
  if (cursorLocked_) {
    const float s = BackingScale();
    window_.WarpPointer(static_cast<int>(std::lround(hiddenX_ * s)),
                        static_cast<int>(std::lround(hiddenY_ * s)));
    input_->lastX = hiddenX_;
    input_->lastY = hiddenY_;
  }
  // Any shape set while the cursor was hidden is the one shown now.
  window_.ShowCursor(shownCursor_);
  cursorHidden_ = cursorLocked_ = false;
}

int GraphicsX11::PlatformSetCursor(int shape) {
  const int previous = std::exchange(shownCursor_, shape);
  // While the cursor is hidden the shape is only remembered.
  if (!cursorHidden_) window_.ShowCursor(shape);
  return previous;
}

void GraphicsX11::ResizePlatformWindow(int width, int height, bool /*hostResized*/) {
  // The host's own windows are the host's to resize, which request_resize asked for.
  window_.Resize(width, height);
}

float GraphicsX11::WindowScale() const {
  // Scale 1 before the window opens, as the factor is known only once a connection exists.
  return window_.IsOpen() ? static_cast<float>(window_.DpiFactor()) : 1.0f;
}

}  // namespace fw::gui
