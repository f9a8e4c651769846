/*
 * Keeps a graphics context only while the editor is open. OpenEditor closes any current context,
 * builds a new one through the product's factory and gives it the size and scale saved at the last
 * close. CloseEditor saves them and destroys the context, guarded against re-entry.
 * FitEditorToSize turns a host's pixel size into a draw scale, and host keys and values reach the
 * context when one exists.
 */
#include "framework/graphics_editor_delegate.h"

#include <algorithm>
#include <cmath>

#include "graphics/control.h"

namespace fw::gui {

GraphicsEditorDelegate::~GraphicsEditorDelegate() = default;

void* GraphicsEditorDelegate::OpenEditor(void* parent) {
  // Every open starts from a closed editor, so at most one context ever exists.
  if (!closing_) CloseEditor();
  if (!graphics_) {
    graphics_ = MakeGraphics();
    // All three saved values stay 0 until a first close, so a first open keeps the factory's size.
    if (graphics_ && savedWidth_ != 0 && savedHeight_ != 0 && savedScale_ != 0.0f) {
      graphics_->SetSizeAndScale(savedWidth_, savedHeight_, savedScale_, true);
    }
  }
  return graphics_ ? graphics_->OpenWindow(parent) : nullptr;
}

void GraphicsEditorDelegate::CloseEditor() {
  if (closing_) return;
  // The flag makes a call that comes in again from OnEditorClosing or CloseWindow return at once.
  closing_ = true;
  OnEditorClosing();
  if (graphics_) {
    savedWidth_ = graphics_->Width();
    savedHeight_ = graphics_->Height();
    savedScale_ = graphics_->DrawScale();
    graphics_->CloseWindow();
    graphics_.reset();
  }
  closing_ = false;
}

void GraphicsEditorDelegate::DeliverParamToEditor(int32_t index, double value, bool normalized) {
  if (graphics_) {
    // A plain value becomes normalized through its parameter; with no parameter at that index it
    // passes unchanged.
    if (const Parameter* param = normalized ? nullptr : Param(index)) {
      value = param->Normalized(value);
    }
    graphics_->SetParamValueFromHost(index, value);
  }
  OnParamChangedInEditor(index, ParamSource::EditorDelegate);
}

namespace {

// Whether drawing base × scale points at the screen scale gives exactly the pixel size.
bool ScaleFits(const Graphics& g, float scale, int baseW, int baseH, int widthPx, int heightPx) {
  const float s = g.ScreenScale();
  // Both steps truncate: base 400 at scale 1.5 gives 600 points, which at screen scale 2 is
  // exactly 1200 px.
  return scale >= Graphics::kMinScale && scale <= Graphics::kMaxScale &&
         static_cast<int>(static_cast<int>(baseW * scale) * s) == widthPx &&
         static_cast<int>(static_cast<int>(baseH * scale) * s) == heightPx;
}

// The whole number of points whose pixel size at scale s is px.
float CoveringPoints(float points, int px, float s) {
  float c = std::ceil(points);
  // Example: px 301 at s 1.5 gives points 200.67 and c = 201. 200 points make 300 px and 201 make
  // 301 (truncated from 301.5), so the result is 201.
  if (static_cast<int>((c - 1.0f) * s) == px) return c - 1.0f;
  if (static_cast<int>(c * s) < px) return c + 1.0f;
  return c;
}

}  // namespace

void GraphicsEditorDelegate::FitEditorToSize(int widthPx, int heightPx) {
  Graphics* g = graphics_.get();
  if (!g) return;
  const float s = g->ScreenScale();
  const float w = static_cast<float>(widthPx) / s;
  const float h = static_cast<float>(heightPx) / s;
  const int baseW = g->Width();
  const int baseH = g->Height();
  auto sizeInPoints = [&] {
    g->SetSizeAndScale(static_cast<int>(w), static_cast<int>(h), 1.0f, false);
  };
  // In these modes the window takes the size in points at scale 1, with no scale search.
  if (g->resizerMode == ResizerMode::Size || (!g->HasCornerResizer() && g->relayoutOnResize)) {
    sizeInPoints();
    return;
  }
  auto fits = [&](float f) { return ScaleFits(*g, f, baseW, baseH, widthPx, heightPx); };
  float scale = g->DrawScale();
  if (!fits(scale)) {
    const float cw = CoveringPoints(w, widthPx, s);
    const float ch = CoveringPoints(h, heightPx, s);
    // The larger ratio lets the scaled base cover both sides. Example: base 400 × 300 at 900 × 675
    // px and s 1 gives 2.25, and 400 × 2.25 = 900.
    scale = std::clamp(std::max(cw / baseW, ch / baseH), Graphics::kMinScale, Graphics::kMaxScale);
    if (!fits(scale)) {
      // Rounding can miss by one float step, so one step down and then one step up are tried.
      const float below = std::nextafter(scale, 0.0f);
      scale = fits(below) ? below : std::nextafter(scale, Graphics::kMaxScale * 2.0f);
    }
  }
  if (fits(scale)) {
    g->SetSizeAndScale(baseW, baseH, scale, false);
  } else {
    sizeInPoints();
  }
}

void GraphicsEditorDelegate::SetEditorScreenScale(float scale) {
  if (graphics_) graphics_->ApplyScreenScale(scale);
}

bool GraphicsEditorDelegate::KeyDownFromHost(const KeyPress& key) {
  if (!graphics_) return false;
  float x = 0, y = 0;
  graphics_->PointerPosition(x, y);
  return graphics_->OnKeyDown(x, y, key);
}

bool GraphicsEditorDelegate::KeyUpFromHost(const KeyPress& key) {
  if (!graphics_) return false;
  float x = 0, y = 0;
  graphics_->PointerPosition(x, y);
  return graphics_->OnKeyUp(x, y, key);
}

void GraphicsEditorDelegate::SetControlValueByTag(int controlTag, double normalizedValue) {
  if (!graphics_) return;
  if (Control* control = graphics_->ControlForTag(controlTag))
    control->SetValueFromHost(normalizedValue, 0);
}

std::unique_ptr<Graphics> GraphicsEditorDelegate::MakeGraphics() const {
  return makeGraphicsFunction ? makeGraphicsFunction() : nullptr;
}

void GraphicsEditorDelegate::RunLayout(Graphics& graphics) const {
  if (layoutFunction) layoutFunction(graphics);
}

}  // namespace fw::gui
