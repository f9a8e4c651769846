/*
 * Gives graphics tests a headless editor to drive. TestDelegate configures four parameters and
 * appends a text line to its log for each gesture begin or end, each value sent from the UI, each
 * resize request and the editor opening. ProbeControl fills its bounds with one colour and records
 * the pointer and key events it receives. TestEditor owns a delegate and a headless context that
 * MakeContext builds with a pointer to it, adds controls, and feeds single-pointer down, drag and
 * up events into the context. PixelAt and Snapshot read the context's pixel buffer back, as one
 * word per pixel or as a PNG file.
 */
#pragma once

#include <cairo.h>

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "framework/graphics_editor_delegate.h"
#include "graphics/control.h"
#include "graphics/graphics.h"
#include "graphics/platform/headless/graphics_headless.h"

namespace gfxtest {

using Log = std::vector<std::string>;

// An editor delegate with four parameters that logs gestures, values and resizes:
//   0 "Level"  real 0…1, default 0.5
//   1 "Tenths" real 0…1 snapping to 0.1, default 0
//   2 "Mode"   enumeration "Hall", "Room", "Plate", default 1
//   3 "Delay"  real 0…100 ms, step 0.01, default 25
class TestDelegate : public fw::gui::GraphicsEditorDelegate {
 public:
  TestDelegate() : GraphicsEditorDelegate(4) {
    // Static storage, so the name array stays valid after the constructor returns.
    static const char* const kModes[] = {"Hall", "Room", "Plate"};
    Param(0)->Configure("Level", 0.5, 0, 1, 0.001, "", fw::NoParamFlags, "",
                        fw::Parameter::ShapeLinear(), 21);
    Param(1)->Configure("Tenths", 0, 0, 1, 0.1, "", fw::SnapToStep, "",
                        fw::Parameter::ShapeLinear(), 21);
    // Three choices with default index 1, which is "Room" in kModes' order.
    Param(2)->ConfigureEnumeration("Mode", 1, 3, "", fw::NoParamFlags, "", kModes);
    Param(3)->Configure("Delay", 25, 0, 100, 0.01, "ms", fw::NoParamFlags, "",
                        fw::Parameter::ShapeLinear(), 21);
  }

  void BeginParamGesture(int32_t index) override {
    log.push_back("begin " + std::to_string(index));
  }
  void EndParamGesture(int32_t index) override { log.push_back("end " + std::to_string(index)); }
  void SendParamFromUI(int32_t index, double normalizedValue) override {
    char text[64];
    // Four decimals, so index 0 at 0.5 logs "send 0 0.5000"; the call then goes on to the base so
    // its handling of the value still runs.
    std::snprintf(text, sizeof text, "send %d %.4f", index, normalizedValue);
    log.push_back(text);
    GraphicsEditorDelegate::SendParamFromUI(index, normalizedValue);
  }
  bool RequestEditorResize(int32_t width, int32_t height, bool needsPlatformResize) override {
    // For example 800 by 600 with a platform resize logs "resize 800x600 platform"; every request
    // is accepted.
    log.push_back("resize " + std::to_string(width) + "x" + std::to_string(height) +
                  (needsPlatformResize ? " platform" : ""));
    return true;
  }
  void OnEditorOpened() override { log.push_back("opened"); }
  using GraphicsEditorDelegate::layoutFunction;

  // Entries in arrival order; TestEditor::Add clears it after each control it adds.
  Log log;
};

// A filled rectangle that logs the events it gets.
class ProbeControl : public fw::gui::Control {
 public:
  ProbeControl(const fw::gui::Rect& bounds, int paramIdx = -1, uint32_t argb = 0xff000000)
      : Control(bounds, paramIdx), argb_(argb) {}

  // Records first and then runs the base handling; up and drag only record.
  void HandlePointerDown(float x, float y, const fw::gui::MouseMods& mods) override {
    Record("down", x, y);
    Control::HandlePointerDown(x, y, mods);
  }
  void HandlePointerUp(float x, float y, const fw::gui::MouseMods&) override { Record("up", x, y); }
  void HandlePointerDrag(float x, float y, float, float, const fw::gui::MouseMods&) override {
    Record("drag", x, y);
  }
  // The answer is whatever the test set in takesKeys, so the test decides how the key press is
  // reported.
  bool HandleKeyDown(float, float, const fw::gui::KeyPress&) override {
    events.push_back("key");
    return takesKeys;
  }
  void HandleRescale() override { ++rescales; }
  void Render(fw::gui::Graphics& g) override {
    // Splits the word into alpha, red, green and blue from the top byte down, so 0xff336699 gives
    // {255, 51, 102, 153}.
    g.FillRect({static_cast<int>(argb_ >> 24), static_cast<int>((argb_ >> 16) & 0xff),
                static_cast<int>((argb_ >> 8) & 0xff), static_cast<int>(argb_ & 0xff)},
               bounds, &blend);
  }

  Log events;
  int rescales = 0;
  bool takesKeys = false;

 private:
  // Coordinates are truncated to ints, so a press at (10.7, 20.2) records "down 10,20".
  void Record(const char* what, float x, float y) {
    events.push_back(std::string(what) + " " + std::to_string(static_cast<int>(x)) + "," +
                     std::to_string(static_cast<int>(y)));
  }
  uint32_t argb_;
};

inline std::unique_ptr<fw::gui::GraphicsHeadless> MakeContext(TestDelegate& delegate,
                                                              float drawScale = 1.0f,
                                                              float screenScale = 1.0f) {
  // A 650 by 438 context over the delegate; the screen scale is then applied to it again
  // explicitly after construction.
  auto g =
      std::make_unique<fw::gui::GraphicsHeadless>(&delegate, 650, 438, 60, drawScale, screenScale);
  g->ApplyScreenScale(screenScale);
  return g;
}

// The premultiplied BGRA pixel at (x, y) of the buffer as a 0xAARRGGBB word.
inline uint32_t PixelAt(const fw::gui::GraphicsCairo& g, int x, int y) {
  // The row starts y times RowBytes into the buffer, and each pixel takes four bytes.
  const uint8_t* p = g.PixelData() + static_cast<size_t>(y) * g.RowBytes() + x * 4;
  // Memory holds blue, green, red, alpha, so the bytes {0x10, 0x20, 0x30, 0xff} give 0xff302010.
  return static_cast<uint32_t>(p[3]) << 24 | p[2] << 16 | p[1] << 8 | p[0];
}

inline fw::gui::PointerEvent At(float x, float y, fw::gui::MouseMods mods = {}) {
  // The left button is set exactly when right is not, so default mods make a left press; DragTo
  // leaves mods as given.
  mods.left = !mods.right;
  return {x, y, 0.0f, 0.0f, mods};
}

inline fw::gui::PointerEvent DragTo(float x, float y, float dX, float dY,
                                    fw::gui::MouseMods mods = {}) {
  return {x, y, dX, dY, mods};
}

// The test delegate under a headless context, with one-pointer gestures on it.
struct TestEditor {
  explicit TestEditor(float drawScale = 1.0f, float screenScale = 1.0f)
      : g(MakeContext(delegate, drawScale, screenScale)) {}
  // Adds a control and forgets what adding it logged.
  template <class T, class... Args>
  T* Add(Args&&... args) {
    // The context owns the control and returns a pointer to it; clearing the log afterwards leaves
    // only what the test's own actions cause.
    T* added = g->AddControl(std::make_unique<T>(std::forward<Args>(args)...));
    delegate.log.clear();
    return added;
  }
  void Press(float x, float y, fw::gui::MouseMods mods = {}) {
    fw::gui::PointerEvent e = At(x, y, mods);
    g->PointerDown({&e, 1});
  }
  void Drag(float x, float y, float dX, float dY, fw::gui::MouseMods mods = {}) {
    fw::gui::PointerEvent e = DragTo(x, y, dX, dY, mods);
    g->PointerDrag({&e, 1});
  }
  // Releases at (0, 0) unless told otherwise.
  void Release(float x = 0, float y = 0, fw::gui::MouseMods mods = {}) {
    fw::gui::PointerEvent e = At(x, y, mods);
    g->PointerUp({&e, 1});
  }

  TestDelegate delegate;
  std::unique_ptr<fw::gui::GraphicsHeadless> g;
};

// Writes the buffer as a PNG when HALVERN_GRAPHICS_SNAPSHOTS names a directory.
inline void Snapshot(const fw::gui::GraphicsCairo& g, const std::string& name) {
  const char* dir = std::getenv("HALVERN_GRAPHICS_SNAPSHOTS");
  // Without the variable nothing is written.
  if (!dir) return;
  // Wraps the existing buffer without copying it; the const_cast is needed because cairo takes a
  // non-const pointer, and the surface is only read to write the file.
  cairo_surface_t* surface = cairo_image_surface_create_for_data(
      const_cast<uint8_t*>(g.PixelData()), CAIRO_FORMAT_ARGB32, g.PixelBufferWidth(),
      g.PixelBufferHeight(), g.RowBytes());
  // The file is name plus ".png" inside the named directory.
  cairo_surface_write_to_png(surface, (std::string(dir) + "/" + name + ".png").c_str());
  cairo_surface_destroy(surface);
}

}  // namespace gfxtest
