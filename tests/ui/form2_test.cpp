// The manual ruby window's logic: fetch into Text1, List1 and Text2; the copy of a selected
// entry; ruby set from the list or from Text2 in the style of Check1; failures shown.
#include "ui/form2.h"

#include <gtest/gtest.h>

#include "tests/ui/fakes.h"

namespace orvanta::ui {
namespace {

using testing::Log;
using Entries = std::vector<std::u16string>;

class Form2Test : public ::testing::Test {
 protected:
  Form2Test()
      : messages(log), layout(log, messages), readings(log), form2(view, layout, readings, messages) {}

  // The window as an earlier fetch left it.
  void fillFromEarlierFetch() {
    view.text1_ = u"旧";
    view.entries = {u"きゅう", u"ふるい"};
    view.index = 0;
    view.text2_ = u"きゅう";
  }

  Log log;
  testing::FakeMessages messages;
  testing::FakeLayout layout;
  testing::FakeReadings readings;
  testing::FakeForm2View view;
  Form2 form2;
};

TEST_F(Form2Test, FetchFillsTheControlsAsTheLookupAnswers) {
  struct Case {
    const char* name;
    std::optional<std::u16string> selection;  // nothing: no document open
    std::optional<Entries> candidates;        // nothing: no list comes back
    std::u16string text1;
    Entries entries;
    int index;
    std::u16string text2;
    std::size_t messageCount;
  };
  const Case cases[] = {
      {"no document", std::nullopt, std::nullopt, u"旧", {u"きゅう", u"ふるい"}, 0, u"きゅう", 1},
      {"three candidates",
       u"明日",
       Entries{u"あした", u"あす", u"みょうにち"},
       u"明日",
       {u"あした", u"あす", u"みょうにち"},
       0,
       u"あした",
       0},
      {"no list", u"   ", std::nullopt, u"   ", {u"きゅう", u"ふるい"}, 0, u"きゅう", 0},
      {"empty list", u"〆", Entries{}, u"〆", {}, -1, u"きゅう", 0},
      {"empty first entry", u"日", Entries{u"", u"ひ"}, u"日", {u"", u"ひ"}, 0, u"きゅう", 0},
      {"empty selected range", u"", std::nullopt, u"", {u"きゅう", u"ふるい"}, 0, u"きゅう", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fillFromEarlierFetch();
    messages.clear();
    layout.selection = c.selection;
    readings.lists.clear();
    if (c.selection && c.candidates) readings.lists[*c.selection] = *c.candidates;

    form2.Command1_Click();

    EXPECT_EQ(view.text1_, c.text1);
    EXPECT_EQ(view.entries, c.entries);
    EXPECT_EQ(view.index, c.index);
    EXPECT_EQ(view.text2_, c.text2);
    EXPECT_EQ(messages.shown.size(), c.messageCount);
  }
}

TEST_F(Form2Test, LookupIsAskedOnlyAfterARuleThatPasses) {
  form2.Command1_Click();
  layout.selection = u"漢字";
  form2.Command1_Click();
  EXPECT_EQ(log, (Log{"ID_getSelectionText", "message", "ID_getSelectionText", "IME_getReadingList 漢字"}));
}

TEST_F(Form2Test, SelectingAnEntryCopiesItUnlessItIsEmpty) {
  view.entries = {u"", u"ひ", u"にち"};
  view.text2_ = u"打った";
  for (const auto& [index, text2] : {std::pair{0, u"打った"}, std::pair{2, u"にち"}, std::pair{0, u"にち"}}) {
    view.index = index;
    form2.List1_Click();
    EXPECT_EQ(view.text2_, text2) << index;
  }
}

// The reading and the style are taken from the controls at the moment of the click.
TEST_F(Form2Test, SetRubyTakesTheReadingFromItsControlAndTheStyleFromCheck1) {
  struct Case {
    int check1;
    void (Form2::*command)();
    const char* expected;
  };
  const Case cases[] = {
      {1, &Form2::Command2_Click, "ID_setRuby あす Group"},
      {0, &Form2::Command2_Click, "ID_setRuby あす Mono"},
      {1, &Form2::Command5_Click, "ID_setRuby  あ す  Group"},
      {0, &Form2::Command5_Click, "ID_setRuby  あ す  Mono"},
      {2, &Form2::Command5_Click, "ID_setRuby  あ す  Mono"},
  };
  for (const Case& c : cases) {
    log.clear();
    view.entries = {u"あした", u"あす"};
    view.index = 1;
    view.text2_ = u" あ す ";  // typed, kept exactly, spaces included
    view.text1_ = u"無関係";   // typed into Text1: never used
    view.check1 = c.check1;
    (form2.*c.command)();
    EXPECT_EQ(log, (Log{c.expected}));
  }
}

TEST_F(Form2Test, SetRubyFromTheListBeforeAnyFetchPassesTheEmptyReading) {
  form2.Command2_Click();
  EXPECT_EQ(log, (Log{"ID_setRuby  Group"}));
}

TEST_F(Form2Test, DoubleClickOnTheSecondEntryCopiesItThenSetsIt) {
  layout.selection = u"明日";
  readings.lists[u"明日"] = {u"あした", u"あす"};
  form2.Command1_Click();
  log.clear();
  // The first click of a double click selects the entry; the double click follows.
  view.index = 1;
  form2.List1_Click();
  form2.List1_DblClick();
  EXPECT_EQ(view.text2_, u"あす");
  EXPECT_EQ(log, (Log{"ID_setRuby あす Group"}));
}

TEST_F(Form2Test, ClearAndDiagnosticCallTheirBridgeOperations) {
  form2.Command3_Click();
  form2.Command4_Click();
  EXPECT_EQ(log, (Log{"ID_clearRuby", "ID_getSelectionTypeName"}));
}

// The reading engine that cannot load fails the fetch after Text1 was filled; the window keeps
// working and the next fetch succeeds.
TEST_F(Form2Test, FailuresAreShownAndTheWindowGoesOn) {
  fillFromEarlierFetch();
  layout.selection = u"漢字";
  readings.failure =
      testing::Failure{"IME_getReadingList", "読みの辞書を読み込めませんでした。", "mecab: no dictionary"};
  form2.Command1_Click();
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_EQ(messages.shown[0],
            u"漢字取得を最後まで実行できませんでした。\n\n読みの辞書を読み込めませんでした。");
  EXPECT_EQ(messages.details[0], "mecab: no dictionary");
  EXPECT_EQ(view.text1_, u"漢字");
  EXPECT_EQ(view.entries, (Entries{u"きゅう", u"ふるい"}));

  layout.failure = testing::Failure{"ID_setRuby", "InDesign に接続できませんでした。", "bus: no peer"};
  form2.Command5_Click();
  ASSERT_EQ(messages.shown.size(), 2u);
  EXPECT_EQ(messages.shown[1], u"ルビをふることができませんでした。\n\nInDesign に接続できませんでした。");
  EXPECT_EQ(messages.details[1], "bus: no peer");

  readings.failure.reset();
  layout.failure.reset();
  readings.lists[u"漢字"] = {u"かんじ"};
  form2.Command1_Click();
  EXPECT_EQ(view.text2_, u"かんじ");
}

}  // namespace
}  // namespace orvanta::ui
