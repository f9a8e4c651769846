/*
 * Implements the backend-independent core of the drawing context. It owns the ordered control list
 * (the background first, if one is set), four special-control slots and the overlay controls. It
 * tracks dirty areas and paints each control clipped to its grown bounds. Pointer, wheel, key and
 * drop events go to the capturing or topmost hit control. The file also handles menus, text entry,
 * size and scale changes, and the user transform. Several members point into the owned controls:
 * captures_, the hover, editing and menu pointers, and controlsByTag_. ForgetControl and
 * RemoveAllControls clear these before controls are deleted. ForEachControl fixes the paint order:
 * the list, then the special controls, then the overlays.
 */
#include "graphics/graphics.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "framework/graphics_editor_delegate.h"
#include "framework/trace.h"
#include "graphics/bitmap_controls.h"
#include "graphics/control.h"
#include "graphics/special_controls.h"

namespace fw::gui {

namespace {

// Both dirty collection and paint clipping grow bounds by this same margin, so the area marked
// dirty and the area repainted match.
constexpr float kDirtyMargin = 0.75f;

// Moves r inside the container's rectangle c, keeping r's size where it fits.
void ConstrainInto(Rect& r, const Rect& c) {
  // The width is kept unless it would pass c.right − 1: r = (−10, 0, 20, 10) in c = (0, 0, 100,
  // 100) becomes (0, 0, 30, 10).
  if (r.left < c.left) {
    float w = r.W();
    r.left = c.left;
    r.right = std::min(c.left + w, c.right - 1.0f);
  }
  if (r.top < c.top) {
    float h = r.H();
    r.top = c.top;
    r.bottom = std::min(c.top + h, c.bottom - 1.0f);
  }
  if (r.right > c.right) {
    // The shift is capped by the room on the left: (90, 0, 120, 10) shifts by 20 to (70, 0, 100,
    // 10).
    float shift = std::min(r.right - c.right, r.left - c.left);
    r = r.Offset(-shift, 0.0f);
  }
  if (r.bottom > c.bottom) {
    float shift = std::min(r.bottom - c.bottom, r.top - c.top);
    r = r.Offset(0.0f, -shift);
  }
}

}  // namespace

Transform Transform::Then(const Transform& inner) const {
  // Composes two affine maps so the result applies inner first and then this one. Because the Path
  // transforms compose with Then, each new step acts in the current local coordinates.
  return {xx * inner.xx + xy * inner.yx,      yx * inner.xx + yy * inner.yx,
          xx * inner.xy + xy * inner.yy,      yx * inner.xy + yy * inner.yy,
          xx * inner.tx + xy * inner.ty + tx, yx * inner.tx + yy * inner.ty + ty};
}

Pattern Pattern::Linear(float x1, float y1, float x2, float y2) {
  Pattern p;
  p.kind = Kind::Linear;
  p.geometry = {x1, y1, x2, y2};
  return p;
}

Pattern Pattern::Radial(float cx, float cy, float r) {
  Pattern p;
  p.kind = Kind::Radial;
  p.geometry = {cx, cy, r, 0.0f};
  return p;
}

Pattern Pattern::Sweep(float cx, float cy) {
  Pattern p;
  p.kind = Kind::Sweep;
  p.geometry = {cx, cy, 0.0f, 0.0f};
  return p;
}

bool Pattern::AddStop(const Color& stopColor, float offset) {
  // The negated range test also rejects NaN offsets, because every comparison with NaN is false.
  if (static_cast<int>(stops.size()) >= kMaxStops || !(offset >= 0.0f && offset <= 1.0f)) {
    return false;
  }
  stops.push_back({stopColor, offset});
  return true;
}

Graphics::Graphics(GraphicsEditorDelegate* delegate, int width, int height, int fps,
                   float drawScale)
    : delegate_(delegate),
      width_(width),
      height_(height),
      fps_(fps),
      drawScale_(std::clamp(drawScale, kMinScale, kMaxScale)) {
  // Each context is counted once here and uncounted in the destructor.
  BitmapCache::Instance().ContextCreated();
}

Graphics::~Graphics() {
  // Controls are removed before the context unregisters from the bitmap cache.
  RemoveAllControls();
  BitmapCache::Instance().ContextDestroyed();
}

// ---- Control list ----

void Graphics::InitControl(Control& control) {
  // The context is set first, so HandleInit and the resize and rescale handlers can reach the
  // delegate and this context.
  control.SetContext(delegate_, this);
  control.HandleInit();
  control.HandleResize();
  control.HandleRescale();
}

void Graphics::AttachControl(std::unique_ptr<Control> control, int tag, const std::string& group) {
  Control* added = control.get();
  // Negative tags are not registered, so such a control cannot be found by ControlForTag.
  if (tag >= 0) controlsByTag_.emplace(tag, added);
  InitControl(*added);
  // The group is assigned after InitControl, so the init, resize and rescale handlers do not see
  // it.
  added->group = group;
  controls_.push_back(std::move(control));
  // HandleAttached runs once the control is already in the list.
  added->HandleAttached();
}

void Graphics::SetBackgroundImage(const std::string& fileName) {
  Bitmap bitmap = FetchBitmap(fileName, 1, false);
  if (bitmap.IsNone()) return;
  Rect bounds{0.0f, 0.0f, bitmap.FrameWidth(), bitmap.FrameHeight()};
  auto background = std::make_unique<BitmapControl>(bounds, bitmap);
  InitControl(*background);
  // Inserting at the front makes the image paint first and become the control that IsBackground
  // recognizes. It gets no tag and no HandleAttached call.
  controls_.insert(controls_.begin(), std::move(background));
}

Control* Graphics::ControlForTag(int tag) const {
  auto found = controlsByTag_.find(tag);
  return found == controlsByTag_.end() ? nullptr : found->second;
}

template <class T>
void Graphics::FillSlot(std::unique_ptr<T>& slot, std::unique_ptr<T> control) {
  // The old control's references are dropped before the assignment deletes it; passing null simply
  // empties the slot.
  ForgetControl(slot.get());
  slot = std::move(control);
  if (!slot) return;
  InitControl(*slot);
  slot->HandleAttached();
}

void Graphics::SetCornerResizer(std::unique_ptr<Control> control) {
  FillSlot(cornerResizer_, std::move(control));
}

void Graphics::SetTextEntryControl(std::unique_ptr<TextEntryControl> control) {
  FillSlot(textEntryControl_, std::move(control));
}

void Graphics::SetPopupControl(std::unique_ptr<PopupMenuControl> control) {
  FillSlot(popupControl_, std::move(control));
}

void Graphics::SetPerformanceDisplay(std::unique_ptr<PerformanceDisplay> control) {
  FillSlot(perfDisplay_, std::move(control));
}

void Graphics::AddOverlayControl(std::unique_ptr<Control> control) {
  if (!control) return;
  InitControl(*control);
  overlayControls_.push_back(std::move(control));
  overlayControls_.back()->HandleAttached();
}

// Drops every reference the context keeps to a control about to be deleted.
void Graphics::ForgetControl(const Control* control) {
  if (!control) return;
  std::erase_if(captures_, [control](const auto& entry) { return entry.second == control; });
  if (hoverControl_ == control) {
    hoverControl_ = nullptr;
    hoverIndex_ = -1;
  }
  if (editingControl_ == control) editingControl_ = nullptr;
  if (menuControl_ == control) menuControl_ = nullptr;
}

bool Graphics::IsBackground(const Control* control) const {
  return !controls_.empty() && controls_.front().get() == control;
}

void Graphics::ForEachControl(const std::function<void(Control&)>& fn) const {
  for (const auto& control : controls_)
    fn(*control);
  // Empty slots are skipped, and the special controls come after the list, so they paint on top of
  // it.
  for (Control* special : {static_cast<Control*>(perfDisplay_.get()), cornerResizer_.get(),
                           static_cast<Control*>(textEntryControl_.get()),
                           static_cast<Control*>(popupControl_.get())}) {
    if (special) fn(*special);
  }
  for (const auto& control : overlayControls_)
    fn(*control);
}

void Graphics::MarkAllDirty() {
  ForEachControl([](Control& c) { c.MarkDirty(false, -1); });
}

void Graphics::MarkAllClean() {
  ForEachControl([](Control& c) { c.MarkClean(); });
}

void Graphics::RemoveAllControls() {
  ReleasePointerCapture();
  hoverControl_ = nullptr;
  hoverIndex_ = -1;
  editingControl_ = nullptr;
  menuControl_ = nullptr;
  popupControl_.reset();
  textEntryControl_.reset();
  cornerResizer_.reset();
  perfDisplay_.reset();
  overlayControls_.clear();
  controlsByTag_.clear();
  controls_.clear();
}

void Graphics::SetParamValueFromHost(int paramIndex, double normalizedValue) {
  for (const auto& control : controls_) {
    for (int i = 0; i < control->NVals(); ++i) {
      // Every value of every list control bound to the parameter is updated; special and overlay
      // controls are not.
      if (control->ParamIdx(i) == paramIndex) control->SetValueFromHost(normalizedValue, i);
    }
  }
}

// ---- Dirty tracking and painting ----

void Graphics::ConstrainToContainer(Rect& r, const Control& control) const {
  // Walks up every ancestor, so the area never spills outside any container, however deeply the
  // control is nested.
  for (const Control* c = control.parent; c; c = c->parent)
    ConstrainInto(r, c->bounds.Grown(kDirtyMargin));
}

bool Graphics::CollectDirtyRects(RectList& out) {
  // The frame hook runs first and may add its own rectangles.
  if (frameHook) frameHook(out);
  // Animation functions run before the dirty check, so a control an animation marks dirty is
  // repainted in this same frame.
  ForEachControl([](Control& c) {
    if (c.animationFunc) c.animationFunc(&c);
  });
  bool any = false;
  ForEachControl([&](Control& c) {
    if (!c.NeedsRepaint()) return;
    Rect r = c.bounds.Grown(kDirtyMargin);
    ConstrainToContainer(r, c);
    out.Add(r);
    any = true;
  });
  // True only when a control needed repainting; rectangles added by the hook alone do not count.
  return any;
}

void Graphics::Paint(const RectList& rects) {
  if (rects.Empty()) return;
  float s = BackingScale();
  RecordFrameTime();
  BeginFrame();
  RectList list = rects;
  list.PixelAlign(s);
  // One pass against the bounding rectangle of all areas. Otherwise every control is offered each
  // optimized area, so a control overlapping several areas renders once per area, clipped to each.
  if (drawAsOneRect) {
    Rect all = list.Bounds();
    ForEachControl([&](Control& c) { PaintControl(c, all, s); });
  } else {
    list.Optimize();
    for (int i = 0; i < list.Size(); ++i) {
      const Rect& area = list.Get(i);
      ForEachControl([&](Control& c) { PaintControl(c, area, s); });
    }
  }
  EndFrame();
}

void Graphics::RecordFrameTime() {
  auto now = std::chrono::steady_clock::now();
  // No sample is taken on the first frame. After that, each sample is the number of seconds
  // between the starts of two consecutive frames.
  if (perfDisplay_ && lastFrameStart_) {
    perfDisplay_->AddSample(std::chrono::duration<double>(now - *lastFrameStart_).count());
  }
  lastFrameStart_ = now;
}

bool Graphics::ConstrainClipToContainers(Rect& clip, const Control& control, float scale) const {
  for (const Control* c = control.parent; c; c = c->parent) {
    Rect container = c->bounds.Grown(kDirtyMargin).PixelAligned(scale);
    // A clip that misses any container means nothing of the control would be visible, so its paint
    // is skipped.
    if (clip.Empty() || container.Empty() || !clip.Intersects(container)) return false;
    ConstrainInto(clip, container);
  }
  return true;
}

void Graphics::PaintControl(Control& control, const Rect& area, float scale) {
  // The background paints even while hidden.
  if (control.hidden && !IsBackground(&control)) return;
  Rect clip = control.bounds.Grown(kDirtyMargin).PixelAligned(scale).Intersect(area);
  if (clip.W() <= 0.0f || clip.H() <= 0.0f) return;
  if (!ConstrainClipToContainers(clip, control, scale)) return;
  // The transform stack, transform and path are reset before every control, so nothing left
  // unbalanced by the previous control's Render carries over.
  transformStack_.clear();
  PathTransformReset();
  PathClear();
  ClipToRect(clip);
  control.Render(*this);
}

// ---- Hit testing and pointer dispatch ----

Control* Graphics::FindControlAt(float x, float y, bool capture, bool forHover, int64_t touchId) {
  // A touch that already holds a capture keeps its control, whatever now lies under the pointer.
  if (auto captured = captures_.find(touchId); captured != captures_.end() && captured->second) {
    return captured->second;
  }
  Control* found = SpecialControlAt(x, y);
  int index = -1;
  if (!found && (!forHover || hoverEnabled)) {
    // Hover testing stops above index 0, so the first control in the list (the background, when
    // one is set) never receives hover.
    int lowest = forHover ? 1 : 0;
    // Searching from the end makes the last-added hit control win, matching paint order where
    // later controls draw on top.
    for (int i = NControls() - 1; i >= lowest; --i) {
      Control& c = *controls_[i];
      bool allowed = !c.disabled || (forHover ? c.hoverWhenDisabled : c.mouseWhenDisabled);
      if (!c.hidden && !c.ignoreMouse && allowed && c.HitTest(x, y)) {
        found = &c;
        index = i;
        break;
      }
    }
  }
  if (capture && found) {
    bool holdsOther = std::any_of(captures_.begin(), captures_.end(), [&](const auto& entry) {
      return entry.first != touchId && entry.second == found;
    });
    // Under multi-touch, a control already held by another touch is refused to this touch unless
    // it accepts multiple touches.
    if (multiTouchEnabled && holdsOther && !found->wantsMultiTouch) return nullptr;
    captures_.emplace(touchId, found);
  }
  // Stays −1 when the match is a special control or nothing.
  if (forHover) hoverIndex_ = index;
  return found;
}

// The special controls take precedence over the list: an open menu or text edit takes
// everything, the corner and the performance display what lies inside them.
Control* Graphics::SpecialControlAt(float x, float y) const {
  if (popupControl_ && popupControl_->IsShowingMenu()) return popupControl_.get();
  if (textEntryControl_ && textEntryControl_->IsEditing()) return textEntryControl_.get();
  if (cornerResizer_ && cornerResizer_->bounds.Contains(x, y)) return cornerResizer_.get();
  if (perfDisplay_ && perfDisplay_->bounds.Contains(x, y)) return perfDisplay_.get();
  return nullptr;
}

bool Graphics::IsCapturing(const Control* control) const {
  return std::any_of(captures_.begin(), captures_.end(),
                     [control](const auto& entry) { return entry.second == control; });
}

void Graphics::ReleasePointerCapture() {
  captures_.clear();
  if (cursorHiddenByDrag_) HideMouseCursor(false, true);
}

void Graphics::HideMouseCursor(bool hide, bool lock) {
  cursorHiddenByDrag_ = hide;
  PlatformHideCursor(hide, lock);
}

int Graphics::SetMouseCursor(int shape) {
  cursorShape_ = shape;
  return PlatformSetCursor(shape);
}

void Graphics::BeginGestures(Control& control) {
  for (int i = 0; i < control.NVals(); ++i) {
    if (control.ParamIdx(i) >= 0 && delegate_) delegate_->BeginParamGesture(control.ParamIdx(i));
  }
}

void Graphics::EndGestures(Control& control) {
  for (int i = 0; i < control.NVals(); ++i) {
    if (control.ParamIdx(i) >= 0 && delegate_) delegate_->EndParamGesture(control.ParamIdx(i));
  }
}

void Graphics::PointerDown(std::span<const PointerEvent> events) {
  if (events.size() == 1) {
    // The press point is kept only for single-pointer presses; a Scale-mode resize drag divides by
    // it.
    mouseDownX_ = events[0].x;
    mouseDownY_ = events[0].y;
  }
  for (const PointerEvent& e : events) {
    Control* c = FindControlAt(e.x, e.y, true, false, e.mods.touchId);
    if (!c) continue;
    // A negative value index falls back to value 0.
    int valueIndex = std::max(c->ValueIndexAt(e.x, e.y), 0);
    int paramIdx = c->ParamIdx(valueIndex);
    // A right press on a parameter-bound value opens the context menu instead. It begins no
    // gesture, releases every capture and ignores the remaining events.
    if (e.mods.right && paramIdx >= 0) {
      ReleasePointerCapture();
      OpenContextMenu(*c, e.x, e.y);
      return;
    }
    // The host hears the gesture begin before the control changes the value.
    BeginGestures(*c);
    c->HandlePointerDown(e.x, e.y, e.mods);
  }
}

void Graphics::PointerDrag(std::span<const PointerEvent> events) {
  if (resizeDragActive && events.size() == 1) {
    const PointerEvent& e = events[0];
    resizeDragShift = e.mods.shift;
    if (resizerMode == ResizerMode::Scale) {
      // The scale follows the smaller of the two ratios. For example, a press at (200, 100)
      // dragged to (300, 120) at scale 1 gives min(1.2, 1.5) = 1.2.
      float scale = std::min(drawScale_ * e.y / mouseDownY_, drawScale_ * e.x / mouseDownX_);
      SetSizeAndScale(width_, height_, scale, true);
    } else {
      // Size mode makes the pointer position the new logical width and height.
      SetSizeAndScale(static_cast<int>(e.x), static_cast<int>(e.y), drawScale_, true);
    }
    return;
  }
  if (captures_.empty()) return;
  // During a text edit only an in-editor text field follows the pointer.
  if (editingControl_ && !textEntryControl_) return;
  for (const PointerEvent& e : events) {
    auto captured = captures_.find(e.mods.touchId);
    if (captured == captures_.end() || !captured->second) continue;
    if (editingControl_ && captured->second != textEntryControl_.get()) continue;
    // Drag events with no movement are not passed on.
    if (e.dX == 0.0f && e.dY == 0.0f) continue;
    captured->second->HandlePointerDrag(e.x, e.y, e.dX, e.dY, e.mods);
  }
}

void Graphics::PointerUp(std::span<const PointerEvent> events) {
  for (const PointerEvent& e : events) {
    auto captured = captures_.find(e.mods.touchId);
    if (captured == captures_.end()) continue;
    // The control still holds the capture while it handles its release.
    if (Control* c = captured->second) {
      c->HandlePointerUp(e.x, e.y, e.mods);
      EndGestures(*c);
    }
    captures_.erase(e.mods.touchId);
  }
  if (resizeDragActive) {
    FinishResizeDrag();
    resizeDragShift = false;
  }
  // A scale stored in pendingDrawScale is applied once the pointer is released. It is treated as a
  // one-step resize drag, so SetSizeAndScale keeps captures, and FinishResizeDrag then rescales
  // the controls.
  if (pendingDrawScale > 0.0f) {
    float scale = std::exchange(pendingDrawScale, 0.0f);
    resizeDragActive = true;
    resizeDragShift = false;
    SetSizeAndScale(width_, height_, scale, true);
    FinishResizeDrag();
  }
  // Hover is refreshed only after a single mouse release (touch id 0).
  if (events.size() == 1 && events[0].mods.touchId == 0) {
    const PointerEvent& e = events[0];
    UpdateHover(FindControlAt(e.x, e.y, false, true), e.x, e.y, e.mods);
  }
}

void Graphics::UpdateHover(Control* control, float x, float y, const MouseMods& mods) {
  // HandleHoverEnd goes only to the control being left; the current control gets HandleHover on
  // every call.
  if (control != hoverControl_) {
    if (hoverControl_) hoverControl_->HandleHoverEnd();
    hoverControl_ = control;
  }
  if (control) control->HandleHover(x, y, mods);
}

bool Graphics::PointerDoubleClick(float x, float y, const MouseMods& mods) {
  Control* c = FindControlAt(x, y, true, false, 0);
  if (!c) return false;
  if (!c->doubleClickAsSingle) {
    c->HandleDoubleClick(x, y, mods);
    // The capture taken by the lookup above is released right after the double-click handler runs.
    ReleasePointerCapture();
    return true;
  }
  PointerEvent press{x, y, 0.0f, 0.0f, mods};
  // The press replays through PointerDown. Touch 0 is already captured above, so it reaches the
  // same control and begins its gestures.
  PointerDown({&press, 1});
  return true;
}

bool Graphics::PointerHover(float x, float y, const MouseMods& mods) {
  Control* c = FindControlAt(x, y, false, true);
  UpdateHover(c, x, y, mods);
  return c != nullptr;
}

void Graphics::PointerLeft() {
  // The cursor returns to shape 0, and every control, not just the hovered one, gets
  // HandleHoverEnd.
  cursorShape_ = PlatformSetCursor(0);
  ForEachControl([](Control& c) { c.HandleHoverEnd(); });
  hoverControl_ = nullptr;
  hoverIndex_ = -1;
}

bool Graphics::Wheel(float x, float y, const MouseMods& mods, float delta) {
  Control* c = FindControlAt(x, y, false, false);
  if (c) c->HandleWheel(x, y, mods, delta);
  return c != nullptr;
}

bool Graphics::OnKeyDown(float x, float y, const KeyPress& key) {
  Trace("Graphics::OnKeyDown", __LINE__, "x:%0.2f, y:%0.2f, key:%s", x, y, key.utf8);
  Control* c = FindControlAt(x, y, false, false);
  // The background never handles keys; unhandled keys go to keyHandler with false for a key press.
  if (c && !IsBackground(c) && c->HandleKeyDown(x, y, key)) return true;
  return keyHandler ? keyHandler(key, false) : false;
}

bool Graphics::OnKeyUp(float x, float y, const KeyPress& key) {
  Trace("Graphics::OnKeyUp", __LINE__, "x:%0.2f, y:%0.2f, key:%s", x, y, key.utf8);
  Control* c = FindControlAt(x, y, false, false);
  if (c && !IsBackground(c) && c->HandleKeyUp(x, y, key)) return true;
  return keyHandler ? keyHandler(key, true) : false;
}

void Graphics::FileDropped(const std::string& path, float x, float y) {
  FilesDropped({path}, x, y);
}

void Graphics::FilesDropped(const std::vector<std::string>& paths, float x, float y) {
  Control* target = nullptr;
  // The first pass looks only for the topmost visible list control that accepts drops, ignoring
  // disabled and ignoreMouse. Without one, the normal lookup picks the target.
  for (int i = NControls() - 1; i >= 0 && !target; --i) {
    Control& c = *controls_[i];
    if (!c.hidden && c.AcceptsFileDrops() && c.HitTest(x, y)) target = &c;
  }
  if (!target) target = FindControlAt(x, y, false, false);
  if (!target) return;
  // Exactly one path goes to HandleFileDrop; any other count, including none, goes to
  // HandleFilesDrop.
  if (paths.size() == 1) {
    target->HandleFileDrop(paths.front());
  } else {
    target->HandleFilesDrop(paths);
  }
}

// ---- Menus and prompts ----

void Graphics::OpenContextMenu(Control& control, float x, float y) {
  contextMenu_.Clear();
  control.FillContextMenu(contextMenu_);
  if (contextMenu_.ItemCount() > 0) OpenPopupMenu(control, contextMenu_, {x, y, x, y}, -1, true);
}

void Graphics::PromptForParamValue(Control& control, const Rect& bounds, int valueIndex) {
  const Parameter* param = control.GetParam(valueIndex);
  if (!param) return;
  std::string text;
  // Enumerations, and booleans that have value texts, are chosen from a menu; everything else is
  // typed.
  bool menu = param->Kind() == ParamKind::Enumeration ||
              (param->Kind() == ParamKind::Boolean && param->ValueTextCount() > 0);
  if (menu) {
    param->FormatValue(param->Value(), false, text, true);
    contextMenu_.Clear();
    for (int i = 0; i < param->ValueTextCount(); ++i) {
      std::string item;
      param->FormatValue(param->Min() + i, false, item, true);
      // Items are formatted from Min() upwards, and the item whose text equals the current value
      // is ticked.
      contextMenu_.AddItem(item, item == text ? PopupMenu::kTicked : 0);
    }
    contextMenu_.SetTitle(param->Name());
    OpenPopupMenu(control, contextMenu_, bounds, valueIndex, false);
    return;
  }
  param->FormatValue(param->Value(), false, text, false);
  // The label is appended only when the control asks for it, so the text then includes the label.
  if (control.promptShowsLabel) text += std::string(" ") + param->Label();
  OpenTextEntry(control, control.textStyle, bounds, text, valueIndex);
}

void Graphics::OpenPopupMenu(Control& control, PopupMenu& menu, const Rect& bounds, int valueIndex,
                             bool isContext) {
  ReleasePointerCapture();
  menuControl_ = &control;
  menuValueIndex_ = valueIndex;
  menuIsContext_ = isContext;
  if (popupControl_) {
    popupControl_->ShowMenu(menu, bounds);
    return;
  }
  bool isAsync = false;
  PopupMenu* chosen = CreatePlatformPopupMenu(menu, bounds, isAsync);
  // A synchronous platform menu completes here. An asynchronous one leaves menuControl_ set until
  // CompleteMenu is called.
  if (!isAsync) CompleteMenu(chosen);
}

void Graphics::CompleteMenu(PopupMenu* chosen) {
  // The pointer is cleared before the handlers run, so a menu opened from inside a handler keeps
  // its own control.
  Control* control = std::exchange(menuControl_, nullptr);
  if (!control) return;
  // Nothing began a gesture for the menu (a right press begins none), so the choice gets
  // its own pair rather than an end the host never saw begin.
  BeginGestures(*control);
  if (menuIsContext_) {
    control->HandleContextMenuChoice(chosen ? chosen->ChosenIndex() : -1);
  } else {
    // Non-context handlers receive null when the menu was dismissed without a choice.
    control->HandleMenuChoice(chosen && chosen->ChosenIndex() >= 0 ? chosen : nullptr,
                              menuValueIndex_);
  }
  EndGestures(*control);
}

void Graphics::OpenTextEntry(Control& control, const TextStyle& style, const Rect& bounds,
                             const std::string& text, int valueIndex) {
  editingControl_ = &control;
  editingValueIndex_ = valueIndex;
  // With no value index, the entry is not tied to a parameter (−1).
  int paramIdx = valueIndex >= 0 ? control.ParamIdx(valueIndex) : -1;
  if (textEntryControl_) {
    textEntryControl_->ShowTextEntry(style, bounds, text, paramIdx, control.textEntryLength);
  } else {
    CreatePlatformTextEntry(paramIdx, style, bounds, control.textEntryLength, text);
  }
  control.MarkDirty(false, -1);
}

void Graphics::ApplyTextEntryResult(const std::string& text) {
  Control* control = std::exchange(editingControl_, nullptr);
  if (!control) return;
  const Parameter* param =
      editingValueIndex_ >= 0 ? control->GetParam(editingValueIndex_) : nullptr;
  if (param) {
    // Parameter-bound entries are parsed into a real value and normalized before being set. Other
    // entries pass the raw text to the control.
    control->SetValueFromUser(param->Normalized(param->ParseText(text.c_str())),
                              editingValueIndex_);
  } else {
    control->HandleTextEntryResult(text, editingValueIndex_);
  }
}

void Graphics::SyncPeerControls(Control& source, int valueIndex) {
  int paramIdx = source.ParamIdx(valueIndex);
  double value = source.Value(valueIndex);
  for (const auto& control : controls_) {
    if (control.get() == &source) continue;
    for (int j = 0; j < control->NVals(); ++j) {
      // Only the first matching value of each other control is updated.
      if (control->ParamIdx(j) == paramIdx) {
        control->SetValueFromHost(value, j);
        break;
      }
    }
  }
}

// ---- Size and scale ----

void Graphics::ResizeWindowForScale(bool needsPlatformResize) {
  float k = WindowScale();
  // The logical size times the draw scale is truncated before the window scale is applied: width
  // 301 at scale 1.5 gives 451, and window scale 2 then gives 902.
  int windowWidth = static_cast<int>(k * static_cast<int>(width_ * drawScale_));
  int windowHeight = static_cast<int>(k * static_cast<int>(height_ * drawScale_));
  bool ok =
      delegate_ && delegate_->RequestEditorResize(windowWidth, windowHeight, needsPlatformResize);
  ResizePlatformWindow(windowWidth, windowHeight, ok);
}

void Graphics::SetSizeAndScale(int width, int height, float scale, bool needsPlatformResize) {
  if (delegate_) delegate_->ConstrainEditorSize(width, height);
  scale = std::clamp(scale, kMinScale, kMaxScale);
  // The comparison happens after clamping, so a request that clamps to the current state does
  // nothing.
  if (width == width_ && height == height_ && scale == drawScale_) return;
  // A resize drag keeps its capture, so the drag can continue.
  if (!resizeDragActive) ReleasePointerCapture();
  width_ = width;
  height_ = height;
  drawScale_ = scale;
  if (cornerResizer_) cornerResizer_->HandleRescale();
  ResizeWindowForScale(needsPlatformResize);
  ForEachControl([](Control& c) { c.HandleResize(); });
  MarkAllDirty();
  RebuildPixelBuffer();
  // Layout reruns after the pixel buffer is rebuilt, and only when relayoutOnResize is set.
  if (relayoutOnResize && delegate_) delegate_->RunLayout(*this);
}

void Graphics::ApplyScreenScale(float scale) {
  screenScale_ = scale;
  ResizeWindowForScale(true);
  ForEachControl([](Control& c) { c.HandleRescale(); });
  MarkAllDirty();
  RebuildPixelBuffer();
}

void Graphics::FinishResizeDrag() {
  resizeDragActive = false;
  // Size mode repaints only the resizer. Scale mode rescales every control once the drag ends,
  // because steps during the drag call only HandleResize.
  if (resizerMode == ResizerMode::Size) {
    if (cornerResizer_) cornerResizer_->MarkDirty(false, -1);
    return;
  }
  ForEachControl([](Control& c) { c.HandleRescale(); });
  MarkAllDirty();
}

void Graphics::RunOpenSequence() {
  RebuildPixelBuffer();
  // The screen scale is applied after the first buffer build and rebuilds the buffer again.
  // Layout, the full repaint and the open notification follow in that order.
  ApplyScreenScale(WindowScale());
  if (delegate_) delegate_->RunLayout(*this);
  MarkAllDirty();
  if (delegate_) delegate_->OnEditorOpened();
}

// ---- User transform ----

void Graphics::PathTransformSave() {
  transformStack_.push_back(transform_);
}

void Graphics::PathTransformRestore() {
  // A restore with no matching save is ignored.
  if (transformStack_.empty()) return;
  transform_ = transformStack_.back();
  transformStack_.pop_back();
  ApplyTransform(transform_);
}

void Graphics::PathTransformReset() {
  transform_ = {};
  ApplyTransform(transform_);
}

void Graphics::PathTransformTranslate(double x, double y) {
  transform_ = transform_.Then({1, 0, 0, 1, x, y});
  ApplyTransform(transform_);
}

void Graphics::PathTransformScale(double x, double y) {
  transform_ = transform_.Then({x, 0, 0, y, 0, 0});
  ApplyTransform(transform_);
}

void Graphics::PathTransformRotate(double degrees) {
  double r = degrees * std::numbers::pi / 180.0, c = std::cos(r), s = std::sin(r);
  // With y pointing down the screen, positive degrees turn clockwise: a rotation of 90 maps (1, 0)
  // to (0, 1).
  transform_ = transform_.Then({c, s, -s, c, 0, 0});
  ApplyTransform(transform_);
}

}  // namespace fw::gui
