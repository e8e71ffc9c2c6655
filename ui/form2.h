// The manual ruby window's logic: fetch the selected text and its readings, copy a reading, set
// ruby from the list or from the reading field, remove ruby, and the selection diagnostic.
#pragma once

#include "bridge/bridge.h"
#include "ui/form2_view.h"
#include "ui/layout_bridge.h"
#include "ui/reading_lookup.h"

namespace orvanta::ui {

class Form2 {
 public:
  Form2(Form2View& view, LayoutBridge& layout, ReadingLookup& readings, bridge::BridgeMessageBox& messages);

  // "漢字取得"
  void Command1_Click();
  // An entry of List1 selected by the user.
  void List1_Click();
  void List1_DblClick();
  // "ルビをふる" for the selected entry of List1.
  void Command2_Click();
  // "ルビをふる" for the text of Text2.
  void Command5_Click();
  // "ルビ解除"
  void Command3_Click();
  // "MsgBox type of Selection"
  void Command4_Click();

  // Group when Check1 is ticked (value 1), Mono for any other value.
  bridge::RubyStyle rubyStyle() const;

 private:
  void fetch();
  void copySelectedEntry();

  Form2View& view_;
  LayoutBridge& layout_;
  ReadingLookup& readings_;
  bridge::BridgeMessageBox& messages_;
};

}  // namespace orvanta::ui
