// The automatic ruby scanner: runs, okurigana, the count-based trim, and the order of its calls to
// the reading source and the progress sink.
#include "engine/scanner.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "engine/reading_source.h"
#include "engine/scan_progress.h"
#include "platform/locale/utf.h"

namespace orvanta::engine {
namespace {

// One log for both fakes, so that the test sees the order of all calls together.
using CallLog = std::vector<std::u16string>;

class RecordingReadingSource final : public ReadingSource {
 public:
  RecordingReadingSource(std::map<std::u16string, std::u16string> readings, CallLog& log)
      : readings_(std::move(readings)), log_(log) {}
  std::u16string reading(std::u16string_view text) override {
    log_.push_back(u"reading " + std::u16string(text));
    const auto found = readings_.find(std::u16string(text));
    return found == readings_.end() ? std::u16string() : found->second;
  }

 private:
  std::map<std::u16string, std::u16string> readings_;
  CallLog& log_;
};

std::u16string number(std::int64_t value) {
  const std::string digits = std::to_string(value);
  return std::u16string(digits.begin(), digits.end());
}

class RecordingProgress final : public ScanProgress {
 public:
  explicit RecordingProgress(CallLog& log) : log_(log) {}
  void setTotal(std::int64_t total) override { log_.push_back(u"total " + number(total)); }
  void setPosition(std::int64_t position) override { log_.push_back(u"position " + number(position)); }

 private:
  CallLog& log_;
};

// A ruby group written out from its tag texts, independently of the engine's constants.
std::u16string ruby(std::u16string_view reading, std::u16string_view kanji) {
  return u"<cRuby:1><cRubyString:" + std::u16string(reading) + u"><cMojiRuby:0>" + std::u16string(kanji) +
         u"<cRuby:><cRubyString:><cMojiRuby:>";
}

struct ScanResult {
  std::u16string body;  // what the scan appended after the document's start
  CallLog log;
};

ScanResult scan(std::u16string_view text, std::map<std::u16string, std::u16string> readings) {
  ScanResult result;
  RecordingReadingSource source(std::move(readings), result.log);
  RecordingProgress progress(result.log);
  const std::u16string start = u"<start>";
  std::u16string myTag_Buff = start;
  scanText(text, source, progress, myTag_Buff);
  EXPECT_EQ(myTag_Buff.substr(0, start.size()), start) << "the scan only appends";
  result.body = myTag_Buff.substr(start.size());
  return result;
}

CallLog readingsAsked(const CallLog& log) {
  CallLog asked;
  for (const auto& entry : log) {
    if (entry.starts_with(u"reading ")) asked.push_back(entry.substr(8));
  }
  return asked;
}

TEST(ScannerTest, WorkedExampleOkuriganaBeforeTheNextKanji) {
  const auto result = scan(u"食べ物を", {{u"食べ", u"たべ"}, {u"物を", u"ものを"}});
  EXPECT_EQ(result.body, ruby(u"た", u"食") + u"べ" + ruby(u"もの", u"物") + u"を");
  const CallLog expected = {u"total 4",      u"position 1", u"position 2",  u"position 3",
                            u"reading 食べ", u"position 4", u"reading 物を"};
  EXPECT_EQ(result.log, expected);
}

TEST(ScannerTest, WorkedExampleKatakanaClosesTheRunAndHiraganaPassThrough) {
  const auto result = scan(u"東京タワーへ行く", {{u"東京", u"とうきょう"}, {u"行く", u"いく"}});
  EXPECT_EQ(result.body, ruby(u"とうきょう", u"東京") + u"タワーへ" + ruby(u"い", u"行") + u"く");
  const CallLog expected = {u"total 8",      u"position 1", u"position 2",  u"position 3",
                            u"reading 東京", u"position 4", u"position 5",  u"position 6",
                            u"position 7",   u"position 8", u"reading 行く"};
  EXPECT_EQ(result.log, expected);
}

TEST(ScannerTest, WorkedExampleParticlesCountAsOkurigana) {
  const auto result = scan(u"漢字がある", {{u"漢字がある", u"かんじがある"}});
  EXPECT_EQ(result.body, ruby(u"かんじ", u"漢字") + u"がある");
  EXPECT_EQ(readingsAsked(result.log), CallLog{u"漢字がある"});
}

struct ScanCase {
  const char* what;
  std::u16string text;
  std::map<std::u16string, std::u16string> readings;
  std::u16string body;
  CallLog asked;
};

TEST(ScannerTest, RunsOkuriganaTrimAndEscapesInEdgeCases) {
  const ScanCase cases[] = {
      {"hiragana only", u"ひらがなだけ", {}, u"ひらがなだけ", {}},
      {"other characters only", u"カタカナ、ABC 123", {}, u"カタカナ、ABC 123", {}},
      {"kanji only: one group",
       u"東京都",
       {{u"東京都", u"とうきょうと"}},
       ruby(u"とうきょうと", u"東京都"),
       {u"東京都"}},
      {"a single kanji", u"本", {{u"本", u"ほん"}}, ruby(u"ほん", u"本"), {u"本"}},
      {"kanji last after hiragana", u"の本", {{u"本", u"ほん"}}, u"の" + ruby(u"ほん", u"本"), {u"本"}},
      {"ends in okurigana", u"読む", {{u"読む", u"よむ"}}, ruby(u"よ", u"読") + u"む", {u"読む"}},
      {"々 closes the run", u"人々", {{u"人", u"ひと"}}, ruby(u"ひと", u"人") + u"々", {u"人"}},
      {"〆 is other", u"〆切", {{u"切", u"きり"}}, u"〆" + ruby(u"きり", u"切"), {u"切"}},
      {"ー closes the run", u"字ー", {{u"字", u"じ"}}, ruby(u"じ", u"字") + u"ー", {u"字"}},
      {"CR closes the run and stays",
       u"山\r川",
       {{u"山", u"やま"}, {u"川", u"かわ"}},
       ruby(u"やま", u"山") + u"\r" + ruby(u"かわ", u"川"),
       {u"山", u"川"}},
      {"okurigana flushed by the next other character",
       u"見る。の",
       {{u"見る", u"みる"}},
       ruby(u"み", u"見") + u"る。の",
       {u"見る"}},
      {"okurigana flushed by the next kanji",
       u"見る目",
       {{u"見る", u"みる"}, {u"目", u"め"}},
       ruby(u"み", u"見") + u"る" + ruby(u"め", u"目"),
       {u"見る", u"目"}},
      {"cut by count, not by comparison",
       u"書く",
       {{u"書く", u"かきます"}},
       ruby(u"かきま", u"書") + u"く",
       {u"書く"}},
      {"reading as long as the okurigana is used whole",
       u"見る",
       {{u"見る", u"み"}},
       ruby(u"み", u"見") + u"る",
       {u"見る"}},
      {"reading shorter than the okurigana is used whole",
       u"漢字がある",
       {{u"漢字がある", u"かんじ"}},
       ruby(u"かんじ", u"漢字") + u"がある",
       {u"漢字がある"}},
      {"empty reading with okurigana", u"見る", {}, ruby(u"", u"見") + u"る", {u"見る"}},
      {"empty reading without okurigana", u"本", {}, ruby(u"", u"本"), {u"本"}},
      {"IBM extension kanji is other", u"纊", {}, u"纊", {}},
      {"ゔ closes the run", u"字ゔ", {{u"字", u"じ"}}, ruby(u"じ", u"字") + u"ゔ", {u"字"}},
      {"surrogate halves are two other characters",
       u"字\U00020BB7",
       {{u"字", u"じ"}},
       ruby(u"じ", u"字") + u"\U00020BB7",
       {u"字"}},
      {"markup characters in the text are escaped", u"a<b>\\c", {}, u"a\\<b\\>\\\\c", {}},
      {"markup characters in a reading are escaped",
       u"本",
       {{u"本", u"<\\>"}},
       ruby(u"\\<\\\\\\>", u"本"),
       {u"本"}},
      {"the trim counts the reading's own characters, before escaping",
       u"見る",
       {{u"見る", u"み>る"}},
       ruby(u"み\\>", u"見") + u"る",
       {u"見る"}},
  };
  for (const auto& c : cases) {
    const auto result = scan(c.text, c.readings);
    EXPECT_EQ(result.body, c.body) << c.what;
    EXPECT_EQ(readingsAsked(result.log), c.asked) << c.what;
  }
}

TEST(ScannerTest, ProgressIsTotalOnceThenEveryPositionInOrder) {
  const std::u16string text = u"日本語の本を読む。";
  const auto result = scan(text, {});
  CallLog progress;
  for (const auto& entry : result.log) {
    if (!entry.starts_with(u"reading ")) progress.push_back(entry);
  }
  ASSERT_EQ(progress.size(), text.size() + 1);
  EXPECT_EQ(progress[0], u"total 9");
  for (std::size_t i = 1; i <= text.size(); ++i) EXPECT_EQ(progress[i], u"position " + number(i));
}

// Beyond the 32,767 characters of a signed 16-bit position counter nothing is cut.
TEST(ScannerTest, LongTextIsScannedWhole) {
  std::u16string text;
  while (text.size() < 40000) text += u"漢字を読む。";
  text += u"終";
  struct CountingProgress final : ScanProgress {
    std::int64_t total = -1, positions = 0, last = 0;
    void setTotal(std::int64_t value) override { total = value; }
    void setPosition(std::int64_t value) override {
      ++positions;
      EXPECT_EQ(value, last + 1);
      last = value;
    }
  } progress;
  struct FixedSource final : ReadingSource {
    std::u16string reading(std::u16string_view) override { return u"よみ"; }
  } source;
  std::u16string myTag_Buff;
  scanText(text, source, progress, myTag_Buff);
  const auto size = static_cast<std::int64_t>(text.size());
  EXPECT_EQ(progress.total, size);
  EXPECT_EQ(progress.positions, size);
  EXPECT_EQ(progress.last, size);
  EXPECT_TRUE(myTag_Buff.ends_with(u"。" + ruby(u"よみ", u"終")));
}

TEST(ScannerTest, FlushesLeaveTheRunsEmpty) {
  CallLog log;
  RecordingReadingSource source({{u"行く", u"いく"}, {u"東京", u"とうきょう"}}, log);
  std::u16string myTag_Buff;
  std::u16string myK_Buff = u"行";
  std::u16string myH_Buff = u"く";
  KH_GH_Flush(myK_Buff, myH_Buff, source, myTag_Buff);
  EXPECT_TRUE(myK_Buff.empty());
  EXPECT_TRUE(myH_Buff.empty());
  myK_Buff = u"東京";
  K_GH_Flush(myK_Buff, source, myTag_Buff);
  EXPECT_TRUE(myK_Buff.empty());
  EXPECT_EQ(myTag_Buff, ruby(u"い", u"行") + u"く" + ruby(u"とうきょう", u"東京"));
}

}  // namespace
}  // namespace orvanta::engine

namespace orvanta::engine {
namespace {

// The scan with --extended-kanji, written as base(reading) for each group.
class GroupText final : public RubyTextWriter {
 public:
  void plain(std::u16string_view text) override { out.append(text); }
  void group(std::u16string_view kanji, std::u16string_view reading, std::u16string_view okurigana) override {
    out += std::u16string(kanji) + u"(" + std::u16string(reading) + u")" + std::u16string(okurigana);
  }
  std::u16string out;
};

// Each run reads as itself, so that the group shows what the scanner asked.
class EchoReadings final : public ReadingSource {
 public:
  std::u16string reading(std::u16string_view text) override { return std::u16string(text); }
};

std::u16string scanGroups(std::u16string_view text, bool extendedKanji) {
  GroupText out;
  EchoReadings readings;
  NoProgress progress;
  ScanOptions options;
  options.extendedKanji = extendedKanji;
  scanText(text, readings, progress, out, options);
  return out.out;
}

// 〆 starts a run as a kanji does; 々 and ヶ continue one; 〇 continues a number written digit by
// digit, and elsewhere is the circle that stands for something left out.
TEST(ScannerTest, ExtendedKanjiTakesEveryIdeographAndTheMarksThatContinueARun) {
  struct Case {
    std::u16string_view text;
    std::u16string_view byDefault;
    std::u16string_view extended;
  };
  const Case cases[] = {
      {u"人々", u"人(人)々", u"人々(人々)"},
      {u"関ヶ原", u"関(関)ヶ原(原)", u"関ヶ原(関ヶ原)"},
      {u"佐々木", u"佐(佐)々木(木)", u"佐々木(佐々木)"},
      {u"三ヶ月", u"三(三)ヶ月(月)", u"三ヶ月(三ヶ月)"},
      {u"〆切", u"〆切(切)", u"〆切(〆切)"},
      {u"人々〆", u"人(人)々〆", u"人々〆(人々〆)"},
      {u"二〇二四年", u"二(二)〇二四年(二四年)", u"二〇二四年(二〇二四年)"},
      {u"二〇〇〇年", u"二(二)〇〇〇年(年)", u"二〇〇〇年(二〇〇〇年)"},
      {u"〇〇さん", u"〇〇さん", u"〇〇さん"},
      {u"第〇回", u"第(第)〇回(回)", u"第(第)〇回(回)"},
      {u"髙橋は", u"髙橋(橋)は", u"髙橋(髙橋)は"},
      {u"𠮷野", u"𠮷野(野)", u"𠮷野(𠮷野)"},      // extension B, a surrogate pair
      {u"﨑と㐂", u"﨑と㐂", u"﨑(﨑)と㐂(㐂)"},  // compatibility ideograph, extension A
      {u"葛\U000E0100城", u"葛(葛)\U000E0100城(城)", u"葛\U000E0100城(葛\U000E0100城)"},
      {u"\U000E0100葛", u"\U000E0100葛(葛)", u"\U000E0100葛(葛)"},  // a selector alone is no kanji
      {u"走る々", u"走(走)る々", u"走(走)る々"},                    // 々 after okurigana is no kanji
  };
  for (const auto& c : cases) {
    EXPECT_EQ(scanGroups(c.text, false), c.byDefault) << platform::utf16ToUtf8(c.text);
    EXPECT_EQ(scanGroups(c.text, true), c.extended) << platform::utf16ToUtf8(c.text);
  }
}

}  // namespace
}  // namespace orvanta::engine
