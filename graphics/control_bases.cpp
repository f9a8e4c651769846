/*
 * Implements the shared pointer and wheel behaviour of the knob, slider and switch control bases.
 * Knobs always change their value by relative dragging. DragDelta turns pointer movement into a
 * change of normalized value, and ApplyRelativeDrag adds it to an unsnapped accumulator,
 * dragValue, that is seeded on press. Sliders can instead jump to the pointer position. Switches
 * step through their states on each press. A press sets mouseDown and can hide the cursor; EndDrag
 * shows the cursor again and clears mouseDown on release.
 */
#include "graphics/control_bases.h"

#include <algorithm>
#include <cmath>

#include "framework/parameter.h"
#include "graphics/graphics.h"

namespace fw::gui {

namespace {

// A relative drag's change of value: one extent of r moves it by 1/gearing (a tenth of
// that with ctrl or shift), upwards or rightwards to increase.
double DragDelta(int direction, float dX, float dY, const Rect& r, double gearing,
                 const MouseMods& mods) {
  // Gearing divides the movement: with gearing 1, a drag across the full extent moves the value by
  // 1, and holding ctrl or shift moves it by 0.1.
  double g = mods.ctrl || mods.shift ? gearing * 10.0 : gearing;
  // Screen y grows downwards, so top − bottom is negative and an upward drag increases the value.
  // With top 0, bottom 100 and gearing 1, dY = −10 gives −10 / −100 = +0.1.
  return direction == kVertical ? double{dY} / (r.top - r.bottom) / g
                                : double{dX} / (r.right - r.left) / g;
}

// Adds the drag to the unsnapped accumulator and stores it, snapped when stepped.
void ApplyRelativeDrag(Control& control, double& dragValue, double delta) {
  if (!std::isfinite(delta)) return;  // a control without extent has nothing to drag
  // dragValue keeps the unsnapped sum, so moves smaller than a step still add up across calls;
  // only the stored value is snapped.
  dragValue = std::clamp(dragValue + delta, 0.0, 1.0);
  control.StoreValue(control.IsStepped() ? control.SnapToStep(dragValue) : dragValue, 0);
  control.MarkDirty(true, -1);
}

void EndDrag(Control& control, bool hideCursorOnDrag, bool& mouseDown) {
  if (hideCursorOnDrag && control.GetUI()) control.GetUI()->HideMouseCursor(false, true);
  mouseDown = false;
  control.MarkDirty(false, -1);
}

}  // namespace

void ApplyWheel(Control& control, const MouseMods& mods, float delta) {
  double value = control.Value();
  if (control.IsStepped()) {
    // A stepped control moves exactly one step per wheel event, whatever the size of delta; zero
    // means no direction, so nothing changes.
    if (delta == 0.0f) return;
    const Parameter* param = control.GetParam();
    // The real value is restricted before stepping, so the step starts from a legal value rather
    // than from an in-between one.
    double real = param->Restrict(param->Denormalized(value));
    value = param->Normalized(delta > 0 ? real + param->Step() : real - param->Step());
  } else {
    // A continuous control moves 0.01 per unit of delta (0.001 with ctrl or shift), so delta 3
    // adds 0.03.
    value += delta * (mods.ctrl || mods.shift ? 0.001 : 0.01);
  }
  control.StoreValue(value, 0);
  control.MarkDirty(true, -1);
}

KnobControlBase::KnobControlBase(const Rect& bounds, int paramIdx, int direction, double gearing)
    : Control(bounds, paramIdx), direction(direction), gearing(gearing) {}

void KnobControlBase::HandlePointerDown(float x, float y, const MouseMods& mods) {
  mouseDown = true;
  // Seeds the accumulator from the current value, so the drag continues from wherever the knob
  // was.
  dragValue = Value();
  if (hideCursorOnDrag && GetUI()) GetUI()->HideMouseCursor(true, true);
  Control::HandlePointerDown(x, y, mods);
}

void KnobControlBase::HandlePointerUp(float, float, const MouseMods&) {
  EndDrag(*this, hideCursorOnDrag, mouseDown);
}

void KnobControlBase::HandlePointerDrag(float, float, float dX, float dY, const MouseMods& mods) {
  ApplyRelativeDrag(*this, dragValue, DragDelta(direction, dX, dY, DragBounds(), gearing, mods));
}

void KnobControlBase::HandleWheel(float, float, const MouseMods& mods, float delta) {
  ApplyWheel(*this, mods, delta);
}

SliderControlBase::SliderControlBase(const Rect& bounds, int paramIdx, int direction,
                                     double gearing, float handleSize)
    : Control(bounds, paramIdx), direction(direction), handleSize(handleSize), gearing(gearing) {}

void SliderControlBase::HandlePointerDown(float x, float y, const MouseMods& mods) {
  mouseDown = true;
  // A continuous slider jumps to the pointer before dragValue is seeded, so any relative drag that
  // follows starts from the jumped value; a stepped slider does not jump.
  if (!IsStepped()) SetValueFromPosition(x, y, direction, track, -1, 0.0, 1.0);
  dragValue = Value();
  if (hideCursorOnDrag && GetUI()) GetUI()->HideMouseCursor(true, true);
  Control::HandlePointerDown(x, y, mods);
}

void SliderControlBase::HandlePointerUp(float, float, const MouseMods&) {
  EndDrag(*this, hideCursorOnDrag, mouseDown);
}

void SliderControlBase::HandlePointerDrag(float x, float y, float dX, float dY,
                                          const MouseMods& mods) {
  // Touch drags, and mouse drags with a visible cursor, make a continuous slider follow the
  // pointer exactly. Hidden-cursor and stepped drags are relative, measured against the track.
  if ((mods.touchId != 0 || !hideCursorOnDrag) && !IsStepped()) {
    SetValueFromPosition(x, y, direction, track, -1, 0.0, 1.0);
    return;
  }
  ApplyRelativeDrag(*this, dragValue, DragDelta(direction, dX, dY, track, gearing, mods));
}

void SliderControlBase::HandleWheel(float, float, const MouseMods& mods, float delta) {
  ApplyWheel(*this, mods, delta);
}

void SliderControlBase::HandleResize() {
  // The track and target area are reset to the new bounds, and hover is cleared because the
  // pointer may no longer be over the control.
  track = bounds;
  targetBounds = bounds;
  mouseIsOver = false;
  MarkDirty(false, -1);
}

SwitchControlBase::SwitchControlBase(const Rect& bounds, int paramIdx, ActionFunction actionFunc,
                                     int numStates)
    : Control(bounds, paramIdx, std::move(actionFunc)),
      numStates(numStates),
      stateDisabled(static_cast<size_t>(std::max(numStates, 0)), 0) {
  // A double click counts as one more press, so rapid clicks keep stepping the switch.
  doubleClickAsSingle = true;
}

void SwitchControlBase::HandleInit() {
  if (const Parameter* param = GetParam()) {
    // The number of states comes from the parameter's range: Min 0 and Max 3 give 4 states.
    numStates = static_cast<int>(param->Max() - param->Min()) + 1;
    stateDisabled.assign(static_cast<size_t>(std::max(numStates, 0)), 0);
  }
}

void SwitchControlBase::HandlePointerDown(float, float, const MouseMods&) {
  double value = Value();
  if (numStates == 2) {
    value = value == 0.0 ? 1.0 : 0.0;
  } else {
    // With 3 states the step is 0.5, so presses give 0 → 0.5 → 1.0, and stepping past 1 wraps back
    // to 0.
    value += 1.0 / (numStates - 1);
    if (value > 1.0000000000000002) value = 0.0;
  }
  StoreValue(value, 0);
  mouseDown = true;
  MarkDirty(true, -1);
}

void SwitchControlBase::HandlePointerUp(float, float, const MouseMods&) {
  mouseDown = false;
  MarkDirty(false, -1);
}

}  // namespace fw::gui
