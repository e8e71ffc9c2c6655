#include "reading/contextual_reading_source.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/scanner.h"
#include "engine/tag_text.h"
#include "platform/ime/mecab_analyzer.h"
#include "platform/locale/utf.h"

namespace orvanta::reading {
namespace {

std::u16string piecesText(std::u16string_view surface, const std::vector<AlignedPiece>& pieces) {
  std::u16string text;
  for (const auto& piece : pieces) {
    if (!text.empty()) text += u" ";
    text += surface.substr(piece.start, piece.length);
    text += u":";
    text += piece.reading;
  }
  return text;
}

TEST(ReadingContextualSourceTest, AlignsAWordsReadingOverItsSurfaceKanaByKana) {
  const struct {
    std::u16string_view surface, reading, pieces;
  } cases[] = {
      {u"食べ物", u"タベモノ", u"食:た べ:べ 物:もの"},
      {u"関ヶ原", u"セキガハラ", u"関:せき ヶ:が 原:はら"},
      {u"一ヶ月", u"イッカゲツ", u"一:いっ ヶ:か 月:げつ"},
      {u"渡り鳥", u"ワタリドリ", u"渡:わた り:り 鳥:どり"},
      {u"東京", u"トウキョウ", u"東京:とうきょう"},
      // 々 repeats the reading before it, voiced or not, so the split falls there.
      {u"人々", u"ヒトビト", u"人:ひと 々:びと"},
      {u"時々", u"トキドキ", u"時:とき 々:どき"},
      {u"佐々木", u"ササキ", u"佐:さ 々:さ 木:き"},
      {u"清々しい", u"スガスガシイ", u"清:すが 々:すが し:し い:い"},
      {u"〆切", u"シメキリ", u"〆:しめ 切:きり"},
  };
  for (const auto& c : cases) {
    const auto pieces = alignReading(c.surface, c.reading);
    ASSERT_TRUE(pieces.has_value()) << platform::utf16ToUtf8(c.surface);
    EXPECT_EQ(piecesText(c.surface, *pieces), c.pieces);
  }
}

TEST(ReadingContextualSourceTest, AReadingThatDoesNotFitTheSurfaceIsNotAligned) {
  EXPECT_FALSE(alignReading(u"食べ物", u"タテモノ").has_value());  // べ is not read
  EXPECT_FALSE(alignReading(u"漢字", u"").has_value());            // no reading
  EXPECT_FALSE(alignReading(u"食べ", u"タ").has_value());          // too short for べ
}

std::u16string scanned(std::u16string_view text, unsigned threads = 1) {
  ContextualReadingSource source(text, false, threads);
  std::u16string myTag_Buff;
  engine::NoProgress progress;
  engine::scanText(text, source, progress, myTag_Buff);
  return myTag_Buff;
}

std::u16string group(std::u16string_view reading, std::u16string_view kanji) {
  return std::u16string(engine::myRubyOpenTag) + std::u16string(reading) +
         std::u16string(engine::myRubyMidTag) + std::u16string(kanji) +
         std::u16string(engine::myRubyCloseTag);
}

TEST(ReadingContextualSourceTest, GivesEachRunTheReadingItHasInItsSentence) {
  EXPECT_EQ(scanned(u"渡り鳥が来た"),
            group(u"わた", u"渡") + u"り" + group(u"どり", u"鳥") + u"が" + group(u"き", u"来") + u"た");
  EXPECT_EQ(scanned(u"関ヶ原"), group(u"せき", u"関") + u"ヶ" + group(u"はら", u"原"));
  EXPECT_EQ(scanned(u"人気のない道"), group(u"ひとけ", u"人気") + u"のない" + group(u"みち", u"道"));
  EXPECT_EQ(scanned(u"四月一日から"), group(u"しがつついたち", u"四月一日") + u"から");
  // A run that spans words gets their readings in a row.
  EXPECT_EQ(scanned(u"東京都庁"), group(u"とうきょうとちょう", u"東京都庁"));
}

TEST(ReadingContextualSourceTest, FollowsTheRequestsThroughRepeatedRunsInTextOrder) {
  // The same kanji twice, read differently in each place.
  EXPECT_EQ(scanned(u"一人で二人分、一人前"), group(u"ひとり", u"一人") + u"で" +
                                                  group(u"ふたりぶん", u"二人分") + u"、" +
                                                  group(u"いちにんまえ", u"一人前"));
  EXPECT_EQ(scanned(u"日本と日本"), group(u"にほん", u"日本") + u"と" + group(u"にほん", u"日本"));
}

// A word of the dictionary that holds letters or digits beside a kanji run (ＪＲ西日本, Ｘ線, ３月)
// gives the run only the kana of its own characters, never part of the letters' reading; katakana
// in the word fix the border by themselves.
TEST(ReadingContextualSourceTest, ARunInAWordWithLettersOrDigitsIsReadFromItsOwnCharacters) {
  const struct {
    std::u16string_view text;
    std::u16string expected;
  } cases[] = {
      {u"ＪＲ西日本の新幹線。",
       u"ＪＲ" + group(u"にしにほん", u"西日本") + u"の" + group(u"しんかんせん", u"新幹線") + u"。"},
      {u"ＪＲ東日本", u"ＪＲ" + group(u"ひがしにほん", u"東日本")},
      {u"Ｘ線を当てる", u"Ｘ" + group(u"せん", u"線") + u"を" + group(u"あ", u"当") + u"てる"},
      {u"Ｘ線写真", u"Ｘ" + group(u"せんしゃしん", u"線写真")},
      {u"３月に", u"３" + group(u"がつ", u"月") + u"に"},
      {u"ソ連の", u"ソ" + group(u"れん", u"連") + u"の"},
      {u"日本テレビ", group(u"にほん", u"日本") + u"テレビ"},
      {u"生ビール", group(u"なま", u"生") + u"ビール"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(platform::utf16ToUtf8(scanned(c.text)), platform::utf16ToUtf8(c.expected))
        << platform::utf16ToUtf8(c.text);
  }
}

// A run with a kanji that the dictionary cannot read gets empty ruby, as from the per-run source, rather than
// the readings of its other characters standing over the whole run.
TEST(ReadingContextualSourceTest, ARunWithAnUnreadableKanjiGetsNoPartReading) {
  const struct {
    std::u16string_view text;
    std::u16string expected;
  } cases[] = {
      // 粂 has no reading in IPAdic and no Sino-Japanese sound in KANJIDIC2.
      {u"粂次郎が来た", group(u"", u"粂次郎") + u"が" + group(u"き", u"来") + u"た"},
      {u"噫の地に", group(u"", u"噫") + u"の" + group(u"ち", u"地") + u"に"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(platform::utf16ToUtf8(scanned(c.text)), platform::utf16ToUtf8(c.expected))
        << platform::utf16ToUtf8(c.text);
  }
}

TEST(ReadingContextualSourceTest, SentencesEndAtEveryFullStopAndLineEnd) {
  const struct {
    std::u16string_view text;
    std::size_t end;  // of the sentence from the start
  } cases[] = {
      {u"行く。来る", 3},
      {u"行く．来る", 3},
      {u"行く！来る", 3},
      {u"行く？来る", 3},
      {u"行く｡来る", 3},
      {u"行く\n来る", 3},
      {u"本当？！そう", 4},      // the stops after the first
      {u"「行く。」と言う", 5},  // the closing bracket after it
      {u"Done. Next", 5},        // a half-width stop after a word and before a space
      {u"行く? 来る", 3},
      {u"行く!", 3},
      {u"円周率は３．１４です", 10},  // a stop before a digit ends none
      {u"file.txt を開く", 12},
      {u"ver.2 の版", 8},
      {u"既定値は '.' の中", 11},  // a quoted stop
      {u"a != b の時", 9},
      {u"終わりのない文", 7},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(sentenceEnd(c.text, 0), c.end) << platform::utf16ToUtf8(c.text);
  }
  EXPECT_EQ(sentenceEnd(u"一。二。三", 2), 4u);
}

// A text with no sentence end for thousands of characters is analysed a stretch at a time; a word
// that a cut falls near is read whole, as everywhere else in the text.
TEST(ReadingContextualSourceTest, ATextWithoutSentenceEndsIsReadAsEveryPartOfIt) {
  std::u16string text, expected;
  for (int i = 0; i < 1000; ++i) {
    text += u"避難所と";
    expected += group(u"ひなんじょ", u"避難所") + u"と";
  }
  EXPECT_EQ(scanned(text), expected);
  // One run of 1,500 kanji: one group, its reading the words' readings in a row.
  std::u16string run, reading;
  for (int i = 0; i < 300; ++i) {
    run += u"日本国憲法";
    reading += u"にほんこくけんぽう";
  }
  EXPECT_EQ(scanned(run), group(reading, run));
}

// A long text is analysed in parts on several threads, each part starting after a line end: the
// readings are those of one thread, whatever falls at a part's edge (a half-width stop at the start
// of a line, a line without a sentence end cut into stretches, the same run in several parts, a
// run read from its own characters by a second analysis) and with the user's words.
TEST(ReadingContextualSourceTest, ReadsTheSameOnSeveralThreadsAsOnOne) {
  const std::u16string_view lines[] = {
      u"渡り鳥が来た。今日の社会は人気のない道を行く。",
      u"! 行く? 来る。ＪＲ西日本の３月の時刻表。",
      u"「今日は晴れ。」と言った百目鬼さんは、一番に来た。",
      u"佐々木さんと人々は関ヶ原で四月一日から",
      u"ひらがなだけのぎょう",
      u"",
  };
  std::u16string text;
  for (int i = 0; i < 30; ++i) {
    for (const auto line : lines) {
      text += line;
      text += u"\n";
    }
    if (i % 10 == 3) {
      for (int j = 0; j < 400; ++j) text += u"避難所と";
      text += u"\n";
    }
  }
  const std::u16string one = scanned(text, 1);
  for (const unsigned threads : {2U, 3U, 7U, 500U}) {
    EXPECT_EQ(platform::utf16ToUtf8(scanned(text, threads)), platform::utf16ToUtf8(one)) << threads;
  }
  platform::MecabAnalyzer& analyzer = platform::MecabAnalyzer::shared();
  analyzer.setUserWords({{u"百目鬼", u"ドウメキ"}});
  const std::u16string withWords = scanned(text, 1);
  const std::u16string withWordsOnThree = scanned(text, 3);
  analyzer.setUserWords({});
  EXPECT_NE(withWords, one);
  EXPECT_NE(withWords.find(group(u"どうめき", u"百目鬼")), std::u16string::npos);
  EXPECT_EQ(platform::utf16ToUtf8(withWordsOnThree), platform::utf16ToUtf8(withWords));
}

TEST(ReadingContextualSourceTest, ARequestFromAnotherTextIsReadOnItsOwn) {
  ContextualReadingSource source(u"今日は晴れ");
  EXPECT_EQ(source.reading(u"漢字"), u"かんじ");
  // The okurigana come back as written for the scanner's cut.
  EXPECT_EQ(source.reading(u"今日は"), u"きょうは");
  EXPECT_EQ(source.reading(u"晴れ"), u"はれ");
}

}  // namespace
}  // namespace orvanta::reading
