/*
 * Holds the state of three controls the drawing context relies on. The in-editor popup menu and
 * text field keep what to show until a derived control reports the user's choice back to the UI.
 * The frame-time graph keeps the last samples in a ring. Each change of state marks the control
 * dirty so the next frame repaints it.
 */
#include "graphics/special_controls.h"

#include <algorithm>
#include <cstdio>
#include <utility>
#include <vector>

#include "graphics/graphics.h"

namespace fw::gui {

void PopupMenuControl::ShowMenu(PopupMenu& menu, const Rect& area) {
  // Only a pointer is kept, so the menu must outlive the control's use of it until CompleteMenu.
  menu_ = &menu;
  area_ = area;
  MarkDirty(false, -1);
}

void PopupMenuControl::CompleteMenu(int itemIndex) {
  // The pointer is cleared before anything else, so a second or re-entrant call finds no menu and
  // returns.
  PopupMenu* menu = std::exchange(menu_, nullptr);
  if (!menu) return;
  menu->SetChosenIndex(itemIndex);
  MarkDirty(false, -1);
  // The chosen index is stored even on dismissal, but the context receives null for −1. Without an
  // attached UI, nothing is reported.
  if (GetUI()) GetUI()->CompleteMenu(itemIndex >= 0 ? menu : nullptr);
}

void TextEntryControl::ShowTextEntry(const TextStyle& style, const Rect& area,
                                     const std::string& text, int paramIdx, int maxLength) {
  entryStyle = style;
  entryArea = area;
  entryText = text;
  entryParamIdx = paramIdx;
  entryMaxLength = maxLength;
  editing_ = true;
  MarkDirty(false, -1);
}

void TextEntryControl::EndEdit() {
  editing_ = false;
  MarkDirty(false, -1);
}

void TextEntryControl::Commit(const std::string& text) {
  if (!editing_) return;
  // The edit ends before the UI is told, so anything the UI does in response already sees
  // IsEditing false.
  EndEdit();
  if (GetUI()) GetUI()->ApplyTextEntryResult(text);
}

void TextEntryControl::Cancel() {
  if (!editing_) return;
  EndEdit();
  if (GetUI()) GetUI()->CancelTextEntry();
}

PerformanceDisplay::PerformanceDisplay(const Rect& bounds) : Control(bounds) {
  textStyle.color = kWhite;
  textStyle.size = 12.0f;
}

void PerformanceDisplay::AddSample(double seconds) {
  // Once count_ reaches kSamples, each new sample overwrites the oldest.
  ring_[next_] = seconds;
  next_ = (next_ + 1) % kSamples;
  count_ = std::min(count_ + 1, kSamples);
  MarkDirty(false, -1);
}

double PerformanceDisplay::MeanSeconds() const {
  double sum = 0.0;
  // Before the ring fills, the samples sit in slots 0 to count_ − 1 because next_ starts at 0;
  // afterwards all slots hold samples.
  for (int i = 0; i < count_; ++i)
    sum += ring_[i];
  return count_ > 0 ? sum / count_ : 0.0;
}

void PerformanceDisplay::Render(Graphics& g) {
  // The background is filled even when there is nothing to plot.
  g.FillRect({200, 0, 0, 0}, bounds, &blend);
  double mean = MeanSeconds();
  if (count_ == 0 || mean <= 0.0) return;
  // Twice the mean at the top, so a steady frame rate draws a flat line at half height.
  std::vector<float> heights(static_cast<size_t>(count_));
  for (int i = 0; i < count_; ++i)
    heights[i] = static_cast<float>(std::min(1.0, Sample(i) / (2.0 * mean)));
  g.DrawData({255, 120, 220, 120}, bounds, heights, {}, nullptr, &blend);
  char text[32];
  // A mean of 0.016 s shows "62.5 FPS".
  std::snprintf(text, sizeof text, "%.1f FPS", 1.0 / mean);
  g.DrawText(textStyle, text, bounds, &blend);
}

}  // namespace fw::gui
