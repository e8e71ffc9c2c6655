/*
 * Tests the evaluation-set format, where each line is "kind|sentence" and every kanji run carries
 * its rubies as [kanji:reading/reading]. Parsing yields the plain sentence plus its runs.
 * rubyGroupsOf pulls reading/kanji pairs out of scanner tag text, and scoreSentence pairs those
 * groups with the runs one by one, counting hits and recording misses.
 */
#include "bench/accuracy/evaluation_set.h"

#include <gtest/gtest.h>

#include "engine/scanner.h"
#include "engine/table_reading_source.h"
#include "engine/tag_text.h"

namespace orvanta::accuracy {
namespace {

TEST(AccuracyEvaluationSetTest, ReadsKindsSentencesAndRunsWithTheirRubies) {
  const auto set = parseEvaluationSet(
      "# a comment\n\n"
      "daily|[食:た]べ[物:もの]を[買:か]う。\r\n"
      "marks|[関:せき]ヶ[原:はら]、[明日:あした/あす]\n",
      "set");
  ASSERT_EQ(set.size(), 2u);
  EXPECT_EQ(set[0].kind, "daily");
  EXPECT_EQ(set[0].line, 3u);
  EXPECT_EQ(set[0].text, u"食べ物を買う。");
  // Runs are 食, 物 and 買, so index 1 is 物.
  ASSERT_EQ(set[0].runs.size(), 3u);
  EXPECT_EQ(set[0].runs[1].kanji, u"物");
  EXPECT_EQ(set[0].runs[1].readings, std::vector<std::u16string>{u"もの"});
  EXPECT_EQ(set[1].text, u"関ヶ原、明日");
  // Runs are 関, 原 and 明日; the slash splits 明日's ruby into two accepted readings.
  EXPECT_EQ(set[1].runs[2].readings, (std::vector<std::u16string>{u"あした", u"あす"}));
}

TEST(AccuracyEvaluationSetTest, RejectsLinesThatDoNotMarkTheScannersRuns) {
  const struct {
    const char* line;
    const char* why;
  } cases[] = {
      {"[食:た]べる", "no kind"},
      {"daily|食べる", "a kanji outside brackets"},
      {"daily|[東:とう][京:きょう]", "two runs without a break"},
      {"daily|[東京:とうきょう", "an unclosed bracket"},
      {"daily|[東京]", "no ruby"},
      {"daily|[東京:]", "an empty ruby"},
      {"daily|[東京:トウキョウ]", "a ruby in katakana"},
      {"daily|[関ヶ原:せきがはら]", "ヶ is not kanji"},
      {"daily|[かな:かな]", "kana in a bracket"},
      {"daily|", "an empty sentence"},
  };
  for (const auto& c : cases) {
    EXPECT_THROW(parseEvaluationSet(std::string("# header\n") + c.line, "set"), EvaluationSetError) << c.why;
  }
  try {
    parseEvaluationSet("# header\ndaily|食べる\n", "set.txt");
    FAIL();
  } catch (const EvaluationSetError& error) {
    EXPECT_EQ(error.detail(), "set.txt:2: a kanji outside brackets");
  }
}

TEST(AccuracyEvaluationSetTest, TakesTheRubyGroupsOfAScannedDocumentWithEscapesUndone) {
  engine::TableReadingSource table;
  // The reading holds <, > and backslash so the test can check that the tag text's escaping is
  // undone.
  table.add(u"東京", u"と<う>\\きょう");
  table.add(u"行く", u"いく");
  std::u16string myTag_Buff;
  engine::startTagText(myTag_Buff);
  engine::NoProgress progress;
  engine::scanText(u"東京<タワー>へ行く", table, progress, myTag_Buff);
  const auto groups = rubyGroupsOf(myTag_Buff);
  ASSERT_EQ(groups.size(), 2u);
  EXPECT_EQ(groups[0].reading, u"と<う>\\きょう");
  EXPECT_EQ(groups[0].kanji, u"東京");
  // Only the kanji of 行く gets a group, so its ruby loses the okurigana く.
  EXPECT_EQ(groups[1].reading, u"い");
  EXPECT_EQ(groups[1].kanji, u"行");
}

TEST(AccuracyEvaluationSetTest, ScoresEachRunAgainstAnyOfItsRubies) {
  const auto set = parseEvaluationSet("daily|[明日:あした/あす]は[晴:は]れ\n", "set");
  // Groups are {reading, kanji} pairs; あす matches 明日's second ruby, while せい matches none of 晴's.
  const SentenceScore score = scoreSentence(set[0], {{u"あす", u"明日"}, {u"せい", u"晴"}});
  EXPECT_EQ(score.right, 1u);
  ASSERT_EQ(score.misses.size(), 1u);
  EXPECT_EQ(score.misses[0].run, 1u);
  EXPECT_EQ(score.misses[0].got, u"せい");
}

TEST(AccuracyEvaluationSetTest, GroupsThatDoNotPairWithTheRunsAreASetError) {
  const auto set = parseEvaluationSet("daily|[明日:あした]は[晴:は]れ\n", "set");
  // The first call gives fewer groups than runs; the second gives a group whose kanji 晴れ is not
  // the run 晴.
  EXPECT_THROW(scoreSentence(set[0], {{u"あした", u"明日"}}), EvaluationSetError);
  EXPECT_THROW(scoreSentence(set[0], {{u"あした", u"明日"}, {u"は", u"晴れ"}}), EvaluationSetError);
}

}  // namespace
}  // namespace orvanta::accuracy
