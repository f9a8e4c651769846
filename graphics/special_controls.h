#pragma once

#include <array>
#include <string>

#include "graphics/control.h"

namespace fw::gui {

// What the context needs of an in-editor menu: it hands the menu here instead of asking
// the platform, takes every press while the menu shows, and hears the choice when the
// derived control calls CompleteMenu.
class PopupMenuControl : public Control {
 public:
  using Control::Control;

  // Remembers the menu and where it was asked for, and repaints.
  virtual void ShowMenu(PopupMenu& menu, const Rect& area);
  bool IsShowingMenu() const { return menu_ != nullptr; }
  PopupMenu* ShownMenu() const { return menu_; }
  const Rect& MenuArea() const { return area_; }

 protected:
  // Closes the menu with the item chosen (−1: dismissed) and reports it to the context.
  void CompleteMenu(int itemIndex);

 private:
  PopupMenu* menu_ = nullptr;
  Rect area_;
};

// What the context needs of an in-editor text field: it hands value prompts here instead
// of asking the platform for a native field, and while the edit lasts this control takes
// every press, drag and key.
class TextEntryControl : public Control {
 public:
  using Control::Control;

  // Remembers what to edit and repaints.
  virtual void ShowTextEntry(const TextStyle& style, const Rect& area, const std::string& text,
                             int paramIdx, int maxLength);
  bool IsEditing() const { return editing_; }

 protected:
  // End the edit, applying the text to the control that asked, or dropping it.
  void Commit(const std::string& text);
  void Cancel();

  TextStyle entryStyle;
  Rect entryArea;
  std::string entryText;
  int entryParamIdx = -1;
  int entryMaxLength = 0;

 private:
  void EndEdit();
  bool editing_ = false;
};

// The time between frames, kept for the last 100 frames and drawn as a graph with the
// mean frame rate.
class PerformanceDisplay : public Control {
 public:
  static constexpr int kSamples = 100;

  explicit PerformanceDisplay(const Rect& bounds);

  void AddSample(double seconds);
  int SampleCount() const { return count_; }
  // Oldest first.
  double Sample(int i) const { return ring_[(next_ - count_ + i + kSamples) % kSamples]; }
  double MeanSeconds() const;
  void Render(Graphics& g) override;

 private:
  std::array<double, kSamples> ring_{};
  int next_ = 0;
  int count_ = 0;
};

}  // namespace fw::gui
