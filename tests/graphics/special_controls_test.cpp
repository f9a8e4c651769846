/*
 * Tests how the graphics context manages its special control slots (overlays, popup menu control,
 * text entry control, corner resizer and performance display) alongside the ordinary control list:
 * their iteration and paint order, hit testing, routing of presses, drags and keys while a menu or
 * edit is open, resize notification, deletion, and the performance display's ring of frame times.
 * FixtureMenu and FixtureField are minimal subclasses that draw a grey menu or a white field and
 * turn input into CompleteMenu, Commit or Cancel. Editor wraps gfxtest::TestEditor with a
 * full-size background ProbeControl so that input outside other controls has a target.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <thread>

#include "graphics/special_controls.h"
#include "tests/graphics/test_support.h"

namespace {

using fw::gui::Control;
using fw::gui::KeyPress;
using fw::gui::MouseMods;
using fw::gui::Rect;
using gfxtest::Log;
using gfxtest::PixelAt;
using gfxtest::ProbeControl;

// A menu of 16-point rows below where it was asked for; a press picks the row under it,
// anywhere else dismisses the menu.
class FixtureMenu : public fw::gui::PopupMenuControl {
 public:
  FixtureMenu() : PopupMenuControl(Rect{0, 0, 650, 438}) {}
  void HandlePointerDown(float x, float y, const MouseMods&) override {
    const Rect& area = MenuArea();
    // Rows are 16 points tall from the menu's top: with the top at 20, y = 60 is row 2.
    int row = static_cast<int>(std::floor((y - area.top) / 16));
    bool onMenu =
        x >= area.left && x < area.left + 100 && row >= 0 && row < ShownMenu()->ItemCount();
    // −1 dismisses the menu without a choice.
    CompleteMenu(onMenu ? row : -1);
  }
  void Render(fw::gui::Graphics& g) override {
    // Draws only while a menu is showing, so a hidden popup leaves the editor's pixels untouched.
    if (!IsShowingMenu()) return;
    const Rect& area = MenuArea();
    g.FillRect({255, 200, 200, 200},
               {area.left, area.top, area.left + 100, area.top + 16.0f * ShownMenu()->ItemCount()});
  }
};

// A field that takes typed characters; Enter (13) commits them, Escape (27) cancels.
class FixtureField : public fw::gui::TextEntryControl {
 public:
  FixtureField() : TextEntryControl(Rect{0, 0, 650, 438}) {}
  // Returns true for every key, so all key presses are consumed while the field is in use.
  bool HandleKeyDown(float, float, const KeyPress& key) override {
    if (key.virtualKey == 13) {
      Commit(typed);
    } else if (key.virtualKey == 27) {
      Cancel();
    } else {
      // Appends the key's UTF-8 character, so typed collects the text that Commit hands over on
      // Enter.
      typed += key.utf8;
    }
    return true;
  }
  void HandlePointerDrag(float, float, float, float, const MouseMods&) override { ++drags; }
  void Render(fw::gui::Graphics& g) override {
    // Fills the area the context gave for the edit, only while an edit is open.
    if (IsEditing()) g.FillRect({255, 255, 255, 255}, entryArea);
  }
  // The text the context supplied when the edit began.
  const std::string& Shown() const { return entryText; }

  std::string typed;
  int drags = 0;
};

// Counts deletions, to see which slots the context empties.
class Counted : public ProbeControl {
 public:
  Counted(const Rect& r, int& deleted) : ProbeControl(r), deleted_(deleted) {}
  // deleted_ refers to a counter owned by the test, which must outlive this control.
  ~Counted() override { ++deleted_; }

 private:
  int& deleted_;
};

// A blue background and key presses.
struct Editor : gfxtest::TestEditor {
  Editor() : back(Add<ProbeControl>(Rect{0, 0, 650, 438}, -1, 0xff000080)) {}
  void Click(float x, float y) {
    Press(x, y);
    Release(x, y);
  }
  bool Key(int virtualKey, char c = 0, float x = 300, float y = 300) {
    KeyPress key;
    key.virtualKey = virtualKey;
    // A single character; 0 leaves the text empty for keys such as Enter.
    key.utf8[0] = c;
    // Returns what OnKeyDown reports, true when some control handled the key.
    return g->OnKeyDown(x, y, key);
  }

  ProbeControl* back;
};

TEST(SpecialControls, ComeAfterTheListInTheirOwnOrderAndPaintOverIt) {
  Editor e;
  auto* item = e.Add<ProbeControl>(Rect{10, 10, 40, 40});
  auto overlay = std::make_unique<ProbeControl>(Rect{20, 20, 60, 60}, -1, 0xff00ff00);
  Control* overlayPtr = overlay.get();
  e.g->AddOverlayControl(std::move(overlay));
  auto menu = std::make_unique<FixtureMenu>();
  Control* menuPtr = menu.get();
  e.g->SetPopupControl(std::move(menu));
  auto field = std::make_unique<FixtureField>();
  Control* fieldPtr = field.get();
  e.g->SetTextEntryControl(std::move(field));
  auto corner = std::make_unique<ProbeControl>(Rect{600, 400, 650, 438}, -1, 0xffff0000);
  Control* cornerPtr = corner.get();
  e.g->SetCornerResizer(std::move(corner));
  auto perf = std::make_unique<fw::gui::PerformanceDisplay>(Rect{0, 388, 100, 438});
  Control* perfPtr = perf.get();
  e.g->SetPerformanceDisplay(std::move(perf));

  std::vector<Control*> order;
  e.g->ForEachControl([&](Control& c) { order.push_back(&c); });
  // The list comes first in its own order, then the performance display, corner resizer, text
  // entry control, popup control and overlays, in that fixed order.
  EXPECT_EQ(order, (std::vector<Control*>{e.back, item, perfPtr, cornerPtr, fieldPtr, menuPtr,
                                          overlayPtr}));
  EXPECT_EQ(overlayPtr->GetUI(), e.g.get());  // attached like any control

  ASSERT_TRUE(e.g->Frame());
  // The overlay is painted after the list, so it covers item where the two overlap at 30, 30.
  EXPECT_EQ(PixelAt(*e.g, 30, 30), 0xff00ff00u);  // the overlay over the list
  EXPECT_EQ(PixelAt(*e.g, 620, 420), 0xffff0000u);
  // Neither the menu nor the field is showing, so they paint nothing and the background shows.
  EXPECT_EQ(PixelAt(*e.g, 300, 300), 0xff000080u);  // no menu or field showing
  EXPECT_NE(PixelAt(*e.g, 50, 420), 0xff000080u);   // the performance display
}

TEST(SpecialControls, TheCornerAndThePerformanceDisplayAreHitBeforeTheList) {
  Editor e;
  e.g->hoverEnabled = true;
  auto* item = e.Add<ProbeControl>(Rect{560, 380, 650, 438});
  auto corner = std::make_unique<ProbeControl>(Rect{600, 400, 650, 438});
  ProbeControl* cornerPtr = corner.get();
  e.g->SetCornerResizer(std::move(corner));
  auto perf = std::make_unique<fw::gui::PerformanceDisplay>(Rect{0, 0, 100, 50});
  Control* perfPtr = perf.get();
  e.g->SetPerformanceDisplay(std::move(perf));
  e.g->SetPopupControl(std::make_unique<FixtureMenu>());  // not showing: not in the way
  e.g->SetTextEntryControl(std::make_unique<FixtureField>());

  // The corner is found before item, which covers the same point, and the hover index stays −1.
  EXPECT_EQ(e.g->FindControlAt(620, 420, false, true), cornerPtr);
  EXPECT_EQ(e.g->HoverIndex(), -1);
  EXPECT_EQ(e.g->FindControlAt(580, 390, false, true), item);
  EXPECT_EQ(e.g->FindControlAt(50, 25, false), perfPtr);
  EXPECT_EQ(e.g->FindControlAt(300, 300, false), e.back);

  e.Press(620, 420);
  // Once pressed, the corner keeps receiving the drag and release even far outside its bounds.
  e.Drag(300, 300, -320, -120);
  e.Release(300, 300);
  EXPECT_EQ(cornerPtr->events, (Log{"down 620,420", "drag 300,300", "up 300,300"}));
  EXPECT_TRUE(item->events.empty());
}

TEST(SpecialControls, APopupControlTakesTheMenuAndReportsTheChoice) {
  Editor e;
  auto* mode = e.Add<ProbeControl>(Rect{300, 0, 340, 20}, 2);
  mode->promptDisabled = false;
  auto menu = std::make_unique<FixtureMenu>();
  FixtureMenu* popup = menu.get();
  e.g->SetPopupControl(std::move(menu));

  // The popup control shows the menu in place of a platform menu, one row for each of parameter
  // 2's three values.
  e.g->PromptForParamValue(*mode, {300, 20, 340, 20}, 0);
  EXPECT_EQ(e.g->LastMenu(), nullptr);  // the platform was not asked
  ASSERT_TRUE(popup->IsShowingMenu());
  EXPECT_EQ(popup->ShownMenu()->ItemCount(), 3);
  ASSERT_TRUE(e.g->Frame());
  EXPECT_EQ(PixelAt(*e.g, 310, 30), 0xffc8c8c8u);

  // The menu starts at y = 20, so y = 10 is row −1: the click dismisses the menu and never reaches
  // the control under it.
  e.Click(320, 10);  // over the mode control, but the menu takes it: off the menu, dismissed
  EXPECT_FALSE(popup->IsShowingMenu());
  EXPECT_TRUE(mode->events.empty());
  EXPECT_EQ(mode->Value(), 0.0);

  e.g->PromptForParamValue(*mode, {300, 20, 340, 20}, 0);
  // y = 60 is row 2 of 3, which sets the value to 1.
  e.Click(310, 20 + 2 * 16 + 8);  // the third row, "Plate"
  EXPECT_EQ(mode->Value(), 1.0);
  // The dismissed menu still opens and closes a gesture without sending anything, while the choice
  // sends its value inside its own begin and end.
  EXPECT_EQ(e.delegate.log, (Log{"begin 2", "end 2", "begin 2", "send 2 1.0000", "end 2"}));
  e.Click(320, 10);  // the menu is gone: the control is hit again
  EXPECT_EQ(mode->events.size(), 2u);
}

TEST(SpecialControls, ATextEntryControlTakesPressesDragsAndKeysUntilTheEditEnds) {
  Editor e;
  auto* delay = e.Add<ProbeControl>(Rect{300, 50, 340, 70}, 3);
  auto owned = std::make_unique<FixtureField>();
  FixtureField* field = owned.get();
  e.g->SetTextEntryControl(std::move(owned));

  // With a text entry control set, the edit opens there, showing the parameter's value as text,
  // and no native field is used.
  e.g->PromptForParamValue(*delay, delay->bounds, 0);
  EXPECT_EQ(e.g->LastTextEntry(), "");  // no native field
  ASSERT_TRUE(field->IsEditing());
  EXPECT_EQ(field->Shown(), "25.00");
  EXPECT_EQ(e.g->EditingControl(), delay);

  // While the edit is open, presses and drags go to the field rather than to the control
  // underneath.
  e.Press(320, 60);
  e.Drag(330, 60, 10, 0);
  e.Release(330, 60);
  EXPECT_EQ(field->drags, 1);
  EXPECT_TRUE(delay->events.empty());

  EXPECT_TRUE(e.Key('5', '5'));
  EXPECT_TRUE(e.Key('0', '0'));
  // Enter commits "50", which ends the edit and sets the parameter, here to 0.5.
  EXPECT_TRUE(e.Key(13));
  EXPECT_FALSE(field->IsEditing());
  EXPECT_EQ(e.g->EditingControl(), nullptr);
  EXPECT_EQ(delay->Value(), 0.5);
  // With the edit closed, the key goes to the background, which does not handle it.
  EXPECT_FALSE(e.Key('1', '1'));  // over the background again

  e.g->PromptForParamValue(*delay, delay->bounds, 0);
  // Escape ends the edit without changing the value.
  EXPECT_TRUE(e.Key(27));
  EXPECT_EQ(e.g->EditingControl(), nullptr);
  EXPECT_EQ(delay->Value(), 0.5);
}

TEST(SpecialControls, WithoutATextEntryControlANativeEditHoldsEveryDrag) {
  Editor e;
  auto* level = e.Add<ProbeControl>(Rect{100, 100, 200, 200}, 0);
  auto* delay = e.Add<ProbeControl>(Rect{300, 50, 340, 70}, 3);
  e.Press(150, 150);
  e.g->PromptForParamValue(*delay, delay->bounds, 0);
  // With no text entry control, the drag after the native prompt opens reaches no control, not
  // even the one that received the press.
  e.Drag(160, 150, 10, 0);
  EXPECT_EQ(level->events, (Log{"down 150,150"}));
}

TEST(SpecialControls, SizeChangesReachTheCornerResizer) {
  Editor e;
  auto corner = std::make_unique<ProbeControl>(Rect{600, 400, 650, 438});
  ProbeControl* cornerPtr = corner.get();
  e.g->SetCornerResizer(std::move(corner));
  int rescales = cornerPtr->rescales;
  e.g->resizeDragActive = true;
  // During a resize drag only the corner resizer is rescaled at once; the background's single
  // rescale is the one it had before.
  e.g->SetSizeAndScale(650, 438, 1.5f, true);
  EXPECT_EQ(cornerPtr->rescales, rescales + 1);  // the others wait for the drag's end
  EXPECT_EQ(e.back->rescales, 1);

  e.g->resizerMode = fw::gui::ResizerMode::Size;
  e.g->MarkAllClean();
  // In Size mode, ending the drag marks the corner dirty and leaves the list clean.
  e.g->FinishResizeDrag();
  EXPECT_TRUE(cornerPtr->dirty);
  EXPECT_FALSE(e.back->dirty);
  EXPECT_FALSE(e.g->resizeDragActive);
}

TEST(SpecialControls, RemovingAllControlsDeletesEverySlot) {
  Editor e;
  int deleted = 0;
  e.g->SetCornerResizer(std::make_unique<Counted>(Rect{600, 400, 650, 438}, deleted));
  e.g->AddOverlayControl(std::make_unique<Counted>(Rect{0, 0, 10, 10}, deleted));
  e.g->AddOverlayControl(std::make_unique<Counted>(Rect{0, 0, 10, 10}, deleted));
  // Setting a second corner resizer deletes the first.
  e.g->SetCornerResizer(std::make_unique<Counted>(Rect{600, 400, 650, 438}, deleted));
  EXPECT_EQ(deleted, 1);  // replaced
  e.g->SetPerformanceDisplay(std::make_unique<fw::gui::PerformanceDisplay>(Rect{0, 0, 9, 9}));
  e.g->SetPopupControl(std::make_unique<FixtureMenu>());
  e.g->SetTextEntryControl(std::make_unique<FixtureField>());
  e.g->RemoveAllControls();
  // Removal deletes the replacement corner and both overlays, bringing the count to 4, and also
  // empties the slots that hold no Counted control.
  EXPECT_EQ(deleted, 4);
  int visited = 0;
  e.g->ForEachControl([&](Control&) { ++visited; });
  EXPECT_EQ(visited, 0);
  EXPECT_FALSE(e.g->HasCornerResizer());
  // With no list at all, a key over a special control still reaches it.
  auto corner = std::make_unique<ProbeControl>(Rect{600, 400, 650, 438});
  ProbeControl* cornerPtr = corner.get();
  e.g->SetCornerResizer(std::move(corner));
  // With the list empty, the key at 620, 420 still reaches the corner, which records it while
  // OnKeyDown reports false.
  EXPECT_FALSE(e.Key(13, 0, 620, 420));
  EXPECT_EQ(cornerPtr->events, (Log{"key"}));
}

TEST(PerformanceDisplay, RecordsTheTimeBetweenFramesInARingOfAHundred) {
  Editor e;
  auto owned = std::make_unique<fw::gui::PerformanceDisplay>(Rect{0, 0, 100, 40});
  fw::gui::PerformanceDisplay* perf = owned.get();
  e.g->SetPerformanceDisplay(std::move(owned));
  ASSERT_TRUE(e.g->Frame());
  // The first frame has no previous frame to time against.
  EXPECT_EQ(perf->SampleCount(), 0);  // the first frame has no previous one
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  // Marks everything dirty so that the second Frame actually paints and records the 20 ms gap.
  e.g->MarkAllDirty();
  ASSERT_TRUE(e.g->Frame());
  ASSERT_EQ(perf->SampleCount(), 1);
  EXPECT_GE(perf->Sample(0), 0.02);
  EXPECT_LT(perf->Sample(0), 10.0);

  for (int i = 1; i <= 150; ++i)
    perf->AddSample(i / 1000.0);
  EXPECT_EQ(perf->SampleCount(), 100);
  EXPECT_DOUBLE_EQ(perf->Sample(0), 0.051);
  EXPECT_DOUBLE_EQ(perf->Sample(99), 0.150);
  EXPECT_NEAR(perf->MeanSeconds(), 0.1005, 1e-12);
}

}  // namespace
