// The manual ruby window's logic.
#include "ui/form2.h"

#include "ui/command_guard.h"

namespace orvanta::ui {

Form2::Form2(Form2View& view, LayoutBridge& layout, ReadingLookup& readings,
             bridge::BridgeMessageBox& messages)
    : view_(view), layout_(layout), readings_(readings), messages_(messages) {}

void Form2::Command1_Click() {
  runCommand(messages_, u"漢字取得を最後まで実行できませんでした。", [this] { fetch(); });
}

void Form2::fetch() {
  const bridge::SelectionText selection = layout_.ID_getSelectionText();
  if (!selection.selected) return;
  view_.setText1(selection.text);
  // The lookup gets what Text1 gives back, which is what a one-line field makes of line ends.
  const reading::ReadingCandidateList candidates = readings_.IME_getReadingList(view_.text1());
  // No list is no failure: List1 and Text2 keep the readings of an earlier fetch.
  if (!candidates) return;
  view_.clearList1();
  for (const std::u16string& entry : *candidates) view_.addList1Item(entry);
  if (view_.list1Count() > 0) {
    view_.setList1Index(0);
    copySelectedEntry();
  }
}

void Form2::List1_Click() { copySelectedEntry(); }

void Form2::copySelectedEntry() {
  const int index = view_.list1Index();
  if (index < 0) return;
  const std::u16string entry = view_.list1Item(index);
  if (!entry.empty()) view_.setText2(entry);
}

// The selection that the double click made has already run the copy.
void Form2::List1_DblClick() { Command2_Click(); }

bridge::RubyStyle Form2::rubyStyle() const {
  return view_.check1Value() == 1 ? bridge::RubyStyle::Group : bridge::RubyStyle::Mono;
}

void Form2::Command2_Click() {
  runCommand(messages_, u"ルビをふることができませんでした。", [this] {
    const int index = view_.list1Index();
    const std::u16string reading = index >= 0 ? view_.list1Item(index) : std::u16string();
    layout_.ID_setRuby(reading, rubyStyle());
  });
}

void Form2::Command5_Click() {
  runCommand(messages_, u"ルビをふることができませんでした。",
             [this] { layout_.ID_setRuby(view_.text2(), rubyStyle()); });
}

void Form2::Command3_Click() {
  runCommand(messages_, u"ルビを解除できませんでした。", [this] { layout_.ID_clearRuby(); });
}

void Form2::Command4_Click() {
  runCommand(messages_, u"選択されているものの種類を表示できませんでした。",
             [this] { layout_.ID_getSelectionTypeName(); });
}

}  // namespace orvanta::ui
