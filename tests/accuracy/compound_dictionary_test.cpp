#include "platform/ime/compound_dictionary.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/ime/mecab_analyzer.h"
#include "platform/locale/utf.h"
#include "tests/accuracy/analysis_readings.h"

namespace orvanta::platform {
namespace {

std::string describe(const std::vector<Morpheme>& analysis) {
  std::u16string text;
  for (const Morpheme& m : analysis) text += m.surface + u"/" + m.reading + u" ";
  return utf16ToUtf8(text);
}

TEST(CompoundDictionaryTest, ReadsTheWordsWithoutOkuriganaOfTwoKanjiOrMore) {
  const std::filesystem::path path = std::filesystem::path(testing::TempDir()) / "compounds.txt";
  std::ofstream(path) << ";; -*- coding: utf-8 -*-\n"
                         ";; okuri-ari entries.\n"
                         "さしこm /差込/\n"
                         ";; okuri-nasi entries.\n"
                         "かづけ /日付/\n"
                         "ひづけ /日付;annotation/\n"
                         "ひなんじょ /避難所/\n"
                         "あいちゃく /合着;?/\n"
                         "あいず /会津;※仮名遣い「あいづ」/\n"
                         "あい /愛/\n"
                         "じぇいあーる /ＪＲ/\n"
                         "abc /阿部/\n"
                         "さしこみぐち /差込口/差し込み口/\n";
  CompoundDictionary dictionary;
  ASSERT_TRUE(dictionary.load(path.string()));
  const struct {
    std::u16string_view word;
    std::vector<std::u16string_view> readings;
  } cases[] = {
      {u"日付", {u"カヅケ", u"ヒヅケ"}},  // both lines, in the file's order; annotations dropped
      {u"避難所", {u"ヒナンジョ"}},
      {u"差込口", {u"サシコミグチ"}},
      {u"差込", {}},        // an entry with okurigana, found only with it (below)
      {u"合着", {}},        // doubtful
      {u"会津", {}},        // a spelling that is not the right one
      {u"愛", {}},          // one kanji
      {u"阿部", {}},        // a reading that is not kana
      {u"差し込み口", {}},  // kana inside
  };
  for (const auto& c : cases) {
    EXPECT_EQ(dictionary.readingsOf(c.word), c.readings) << utf16ToUtf8(c.word);
  }
  // The entry with okurigana: 差込 before any kana of the m row (差込み, 差込む).
  EXPECT_EQ(dictionary.readingsBeforeOkurigana(u"差込", u'み'), std::vector<std::u16string_view>{u"サシコ"});
  EXPECT_EQ(dictionary.readingsBeforeOkurigana(u"差込", u'む'), std::vector<std::u16string_view>{u"サシコ"});
  EXPECT_TRUE(dictionary.readingsBeforeOkurigana(u"差込", u'て').empty());
  EXPECT_FALSE(CompoundDictionary().load((std::filesystem::path(testing::TempDir()) / "none.txt").string()));
}

// The dictionaries of places are in EUC-JP; of them only the names that end in the word for their
// kind are kept, and not those that put a prefecture before a city.
TEST(CompoundDictionaryTest, ReadsTheNamesOfPlacesInEucJp) {
  const std::filesystem::path path = std::filesystem::path(testing::TempDir()) / "places.txt";
  // やつしろし /八代市/, やつしろ /八代/, あいちけんとよだし /愛知県豊田市/, うえのえき /上野駅/,
  // ほっこう /北港/, and a name with a character of the supplementary plane (0x8F).
  std::ofstream(path, std::ios::binary)
      << ";; okuri-nasi entries.\n"
      << "\xA4\xE4\xA4\xC4\xA4\xB7\xA4\xED\xA4\xB7 /\xC8\xAC\xC2\xE5\xBB\xD4/\n"
      << "\xA4\xE4\xA4\xC4\xA4\xB7\xA4\xED /\xC8\xAC\xC2\xE5/\n"
      << "\xA4\xA2\xA4\xA4\xA4\xC1\xA4\xB1\xA4\xF3\xA4\xC8\xA4\xE8\xA4\xC0\xA4\xB7 "
         "/\xB0\xA6\xC3\xCE\xB8\xA9\xCB\xAD\xC5\xC4\xBB\xD4/\n"
      << "\xA4\xA6\xA4\xA8\xA4\xCE\xA4\xA8\xA4\xAD /\xBE\xE5\xCC\xEE\xB1\xD8/\n"
      << "\xA4\xDB\xA4\xC3\xA4\xB3\xA4\xA6 /\xCB\xCC\xB9\xC1/\n"
      << "\xA4\xA2 /\x8F\xA1\xA1\xBB\xD4/\n";
  CompoundDictionary places;
  ASSERT_TRUE(places.load(path.string(), CompoundDictionary::Kind::Places));
  EXPECT_EQ(places.readingsOf(u"八代市"), std::vector<std::u16string_view>{u"ヤツシロシ"});
  EXPECT_EQ(places.readingsOf(u"上野駅"), std::vector<std::u16string_view>{u"ウエノエキ"});
  EXPECT_TRUE(places.readingsOf(u"八代").empty());          // no word for its kind
  EXPECT_TRUE(places.readingsOf(u"北港").empty());          // 港 is not one
  EXPECT_TRUE(places.readingsOf(u"愛知県豊田市").empty());  // a prefecture and a city
  EXPECT_EQ(places.size(), 2u);

  // A name of a place joins words that the analysis split, never stands for one word of it.
  const struct {
    std::vector<Morpheme> analysis;
    std::string expected;
  } cases[] = {
      {{{u"八代", u"ヤシロ"}, {u"市", u"シ"}}, "八代市/ヤツシロシ "},
      {{{u"八代市", u"ヤシロシ"}}, "八代市/ヤシロシ "},
  };
  const CompoundDictionary words;
  for (auto c : cases) {
    joinDictionaryCompounds(c.analysis, words, &places);
    EXPECT_EQ(describe(c.analysis), c.expected);
  }
}

// The index kept in the cache folder: written by the first load, mapped by the next, rebuilt when
// it is damaged or the dictionary changes, and never needed.
TEST(CompoundDictionaryTest, KeepsItsIndexInTheCacheFolder) {
  const std::filesystem::path dir = std::filesystem::path(testing::TempDir()) / "compound-cache";
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  const std::filesystem::path source = dir / "dictionary.txt";
  const std::filesystem::path cache = dir / "cache";
  std::ofstream(source)
      << ";; okuri-ari entries.\nもうしたt /申立/\n;; okuri-nasi entries.\nひなんじょ /避難所/\n";
  const auto indexFiles = [&cache] {
    std::vector<std::filesystem::path> files;
    if (std::filesystem::exists(cache)) {
      for (const auto& entry : std::filesystem::directory_iterator(cache)) files.push_back(entry.path());
    }
    return files;
  };
  const auto expectReadings = [](const CompoundDictionary& dictionary) {
    EXPECT_EQ(dictionary.readingsOf(u"避難所"), std::vector<std::u16string_view>{u"ヒナンジョ"});
    EXPECT_EQ(dictionary.readingsBeforeOkurigana(u"申立", u'て'),
              std::vector<std::u16string_view>{u"モウシタ"});
    EXPECT_TRUE(dictionary.readingsOf(u"日本").empty());
  };
  {
    CompoundDictionary first;
    ASSERT_TRUE(first.loadWithCache(source.string(), cache.string()));
    EXPECT_FALSE(first.mapped());
    expectReadings(first);
  }
  ASSERT_EQ(indexFiles().size(), 1u);
  {
    CompoundDictionary second;
    ASSERT_TRUE(second.loadWithCache(source.string(), cache.string()));
    EXPECT_TRUE(second.mapped());
    expectReadings(second);
  }
  // Damaged: cut short, then garbage of the right size. Neither is used; each is written anew.
  const std::filesystem::path index = indexFiles().front();
  const auto indexSize = std::filesystem::file_size(index);
  for (const std::string& damage : {std::string(10, 'x'), std::string(indexSize, '\xff')}) {
    std::ofstream(index, std::ios::binary | std::ios::trunc) << damage;
    CompoundDictionary damaged;
    ASSERT_TRUE(damaged.loadWithCache(source.string(), cache.string()));
    EXPECT_FALSE(damaged.mapped());
    expectReadings(damaged);
    EXPECT_EQ(std::filesystem::file_size(index), indexSize);
  }
  // Damaged inside, with a whole header: the entries point out of the text. The index is mapped,
  // and an entry out of bounds is no entry.
  {
    std::fstream file(index, std::ios::binary | std::ios::in | std::ios::out);
    std::uint64_t header[4] = {};
    file.read(reinterpret_cast<char*>(header), sizeof header);
    const std::uint64_t textUnits = header[1], entryCount = header[2];
    file.seekp(static_cast<std::streamoff>(sizeof header + (textUnits * 2 + 7) / 8 * 8));
    file << std::string(entryCount * 12, '\xff');
  }
  {
    CompoundDictionary damaged;
    ASSERT_TRUE(damaged.loadWithCache(source.string(), cache.string()));
    EXPECT_TRUE(damaged.mapped());
    EXPECT_TRUE(damaged.readingsOf(u"避難所").empty());
  }
  // The dictionary changed: another index, with the new word, in place of the old one.
  std::ofstream(source, std::ios::app) << "にほんご /日本語/\n";
  {
    CompoundDictionary changed;
    ASSERT_TRUE(changed.loadWithCache(source.string(), cache.string()));
    EXPECT_FALSE(changed.mapped());
    EXPECT_EQ(changed.readingsOf(u"日本語"), std::vector<std::u16string_view>{u"ニホンゴ"});
  }
  EXPECT_EQ(indexFiles().size(), 1u);  // the index of the file before it changed is gone
  // A cache folder that cannot be made (a file stands in its way) only costs the index.
  CompoundDictionary uncached;
  ASSERT_TRUE(uncached.loadWithCache(source.string(), (source / "cache").string()));
  expectReadings(uncached);
  EXPECT_FALSE(CompoundDictionary().loadWithCache((dir / "none.txt").string(), cache.string()));
}

// Words that the analysis split, or read otherwise than the compound: which ones are joined.
TEST(CompoundDictionaryTest, JoinsTheWordsOfACompoundThatTheirReadingsMiss) {
  CompoundDictionary dictionary;
  dictionary.add(u"避難所", u"ひなんじょ");
  dictionary.add(u"日本人", u"にほんじん");
  dictionary.add(u"日付", u"かづけ");
  dictionary.add(u"日付", u"ひづけ");
  dictionary.add(u"圧痛", u"あっつう");
  dictionary.add(u"日田", u"ひた");
  dictionary.add(u"小山田", u"おやまだ");
  dictionary.add(u"細動", u"さいどう");
  dictionary.add(u"心房細動", u"しんぼうさいどう");
  dictionary.add(u"入口", u"いりぐち");
  dictionary.add(u"申立", u"もうしたt");
  dictionary.add(u"番号付", u"ばんごうづk");
  dictionary.add(u"行番号", u"ぎょうばんごう");
  Morpheme userWord{u"山田", u"サンダ"};
  userWord.userWord = true;
  const struct {
    const char* what;
    std::vector<Morpheme> analysis;
    std::string expected;
  } cases[] = {
      {"a compound read by its parts",
       {{u"避難", u"ヒナン"}, {u"所", u"ショ"}, {u"で", u"デ"}},
       "避難所/ヒナンジョ で/デ "},
      {"parts that already read as the compound",
       {{u"日本", u"ニホン"}, {u"人", u"ジン"}},
       "日本/ニホン 人/ジン "},
      {"of several readings, the nearest: a change of voicing is nearer than another kana",
       {{u"日", u"ビ"}, {u"付", u"ヅケ"}},
       "日付/ヒヅケ "},
      {"a part without a reading", {{u"圧", u"アツ"}, {u"痛", u""}}, "圧痛/アッツウ "},
      {"one word of the analysis read otherwise", {{u"日田", u"ニッタ"}, {u"市", u"シ"}}, "日田/ヒタ 市/シ "},
      {"a word of the user's is never joined", {{u"小", u"ショウ"}, userWord}, "小/ショウ 山田/サンダ "},
      {"the longest compound wins",
       {{u"心房", u"シンボウ"}, {u"細", u"ホソ"}, {u"動", u"ドウ"}},
       "心房細動/シンボウサイドウ "},
      {"kana between kanji ends a compound",
       {{u"入", u"イ"}, {u"り", u"リ"}, {u"口", u"クチ"}},
       "入/イ り/リ 口/クチ "},
      {"a word with okurigana whose kanji end in the next word",
       {{u"申", u"サル"}, {u"立て", u"ダテ"}},
       "申立て/モウシタテ "},
      {"okurigana of another row", {{u"申", u"サル"}, {u"立る", u"ダル"}}, "申/サル 立る/ダル "},
      {"parts that differ from it in voicing alone stay",
       {{u"番号", u"バンゴウ"}, {u"付き", u"ツキ"}},
       "番号/バンゴウ 付き/ツキ "},
      {"a compound without okurigana comes first",
       {{u"行", u"クダリ"}, {u"番号", u"バンゴウ"}, {u"付き", u"ツキ"}},
       "行番号/ギョウバンゴウ 付き/ツキ "},
  };
  for (auto c : cases) {
    joinDictionaryCompounds(c.analysis, dictionary);
    EXPECT_EQ(describe(c.analysis), c.expected) << c.what;
  }
}

// Compounds one after another, as many as a long text holds: each is joined as if it stood alone.
TEST(CompoundDictionaryTest, JoinsEveryCompoundOfALongAnalysis) {
  CompoundDictionary dictionary;
  dictionary.add(u"避難所", u"ひなんじょ");
  dictionary.add(u"申立", u"もうしたt");
  const struct {
    const char* what;
    std::vector<Morpheme> piece;
    std::string expected;
  } cases[] = {
      {"compounds of kanji",
       {{u"避難", u"ヒナン"}, {u"所", u"ショ"}, {u"と", u"ト"}},
       "避難所/ヒナンジョ と/ト "},
      {"compounds with okurigana right after each other",
       {{u"申", u"サル"}, {u"立て", u"ダテ"}},
       "申立て/モウシタテ "},
      {"both",
       {{u"避難", u"ヒナン"}, {u"所", u"ショ"}, {u"申", u"サル"}, {u"立て", u"ダテ"}},
       "避難所/ヒナンジョ 申立て/モウシタテ "},
  };
  for (const auto& c : cases) {
    std::vector<Morpheme> analysis;
    std::string expected;
    for (int i = 0; i < 20'000; ++i) {
      analysis.insert(analysis.end(), c.piece.begin(), c.piece.end());
      expected += c.expected;
    }
    joinDictionaryCompounds(analysis, dictionary);
    EXPECT_EQ(describe(analysis), expected) << c.what;
  }
}

// Through the analyzer with the dictionary that the system installs (Debian's skkdic-extra).
TEST(CompoundDictionaryTest, TheInstalledDictionaryReadsCompoundsThatIpadicSplits) {
  ASSERT_GT(CompoundDictionary::shared().size(), 100'000u)
      << "SKK's large dictionary (package skkdic-extra) is not installed";
  ASSERT_GT(CompoundDictionary::sharedPlaces().size(), 10'000u)
      << "SKK's dictionaries of places and stations (package skkdic-extra) are not installed";
  const TextReading cases[] = {
      {u"避難所で", u"ヒナンジョデ"},
      {u"心房細動を", u"シンボウサイドウヲ"},
      {u"演算子の", u"エンザンシノ"},
      {u"行番号", u"ギョウバンゴウ"},
      {u"日本人", u"ニホンジン"},
      {u"申立てにより", u"モウシタテニヨリ"},
      {u"明渡しを", u"アケワタシヲ"},
      // Names of places (Debian's SKK dictionaries of places and stations).
      {u"千歳市に", u"チトセシニ"},
      {u"日向市の", u"ヒュウガシノ"},
      {u"日向に", u"ヒナタニ"},
  };
  expectReadings(MecabAnalyzer::shared(), cases);
}

}  // namespace
}  // namespace orvanta::platform
