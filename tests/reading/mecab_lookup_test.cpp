// Real lookups: basImm32 and KanjiToKana over the MeCab reverse-conversion engine.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/ime/mecab_input_method.h"
#include "platform/locale/kana.h"
#include "platform/locale/utf.h"
#include "reading/basImm32.h"
#include "reading/contextual_reading_source.h"
#include "reading/kanji_to_kana.h"

namespace orvanta::reading {
namespace {

namespace fs = std::filesystem;

class ReadingMecabLookupTest : public ::testing::Test {
 protected:
  std::unique_ptr<platform::InputMethodApi> api = platform::createMecabInputMethod();
  basImm32 ime{*api, 0x10};
  KanjiToKana kanjiToKana{ime};
};

TEST_F(ReadingMecabLookupTest, ReadingsOfKanjiRuns) {
  struct Case {
    std::u16string text;
    std::u16string reading;
  };
  const Case cases[] = {
      {u"漢字", u"かんじ"},          {u"食べ", u"たべ"}, {u"東京都", u"とうきょうと"},
      {u" 学校\u3000", u"がっこう"}, {u"ａｂｃ", u""},  // letters are no reading: ruby is kana
  };
  for (const auto& c : cases) {
    EXPECT_EQ(kanjiToKana.reading(c.text), c.reading);
  }
}

// A candidate is kana and the long-vowel mark only: the line end and the punctuation of a fetch
// across a paragraph end drop out, and a reading that would show a symbol or a letter again (〆
// read as itself) is no candidate.
TEST_F(ReadingMecabLookupTest, CandidatesHoldKanaOnly) {
  const struct {
    std::u16string_view text;
    std::u16string_view first;
  } cases[] = {
      {u"。\r食", u"しょく"},
      {u"食。\r\n", u"しょく"},
      {u"「東京」", u"とうきょう"},
      {u"ラーメン", u"らーめん"},
  };
  for (const auto& c : cases) {
    const auto list = ime.IME_getReadingList(c.text);
    ASSERT_TRUE(list) << platform::utf16ToUtf8(c.text);
    EXPECT_EQ(list->empty() ? u"" : list->front(), c.first) << platform::utf16ToUtf8(c.text);
    for (const std::u16string& candidate : *list) {
      EXPECT_TRUE(platform::kanaOnly(candidate) == candidate) << platform::utf16ToUtf8(candidate);
    }
  }
  // 〆 after a word is a symbol that reads as itself: no reading rather than one that shows it.
  EXPECT_FALSE(ime.IME_getReadingList(u"人々〆"));
  EXPECT_EQ(kanjiToKana.reading(u"人々〆"), u"");
}

TEST_F(ReadingMecabLookupTest, ListHoldsDistinctCandidatesBestFirst) {
  const auto list = ime.IME_getReadingList(u"漢字");
  ASSERT_TRUE(list);
  ASSERT_FALSE(list->empty());
  EXPECT_LE(list->size(), static_cast<std::size_t>(platform::kMaxCandidates));
  EXPECT_EQ(list->front(), u"かんじ");
  EXPECT_EQ(ime.IME_getReading(u"漢字"), u"カンジ");

  const auto several = ime.IME_getReadingList(u"日本");
  ASSERT_TRUE(several);
  EXPECT_GE(several->size(), 2u);
  EXPECT_NE(std::find(several->begin(), several->end(), u"にほん"), several->end());
  std::vector<std::u16string> sorted = *several;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end());
}

// A compound's only reading goes first when one of the analyses gives it and the kana asked after
// the run are a particle; kana that may be the word's own okurigana leave MeCab's order.
TEST_F(ReadingMecabLookupTest, CompoundsReadingGoesFirstBeforeAParticle) {
  const struct {
    std::u16string_view text, reading;
  } cases[] = {
      {u"円安が", u"エンヤスガ"},        // MeCab's best: 円 + 安が アンガ
      {u"大詰めを", u"オオヅメヲ"},      // SKK's 大詰 おおづめ is the word without its め
      {u"長押しして", u"ナガオシシテ"},  // 長押 なげし, a beam, is another word
      {u"月明かりに", u"ツキアカリニ"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(platform::utf16ToUtf8(ime.IME_getReading(c.text)), platform::utf16ToUtf8(c.reading))
        << platform::utf16ToUtf8(c.text);
  }
}

// A word's other readings, which no analysis gives, are offered after the analyses' own, with the
// okurigana asked.
TEST_F(ReadingMecabLookupTest, ListOffersAWordsOtherReadings) {
  const struct {
    std::u16string_view text;
    std::u16string_view first;
    std::vector<std::u16string_view> also;
  } cases[] = {
      {u"上手", u"じょうず", {u"かみて", u"うわて"}},
      {u"日本", u"にほん", {u"にっぽん"}},
      {u"大家に", u"おおやに", {u"たいかに"}},
  };
  for (const auto& c : cases) {
    const auto list = ime.IME_getReadingList(c.text);
    ASSERT_TRUE(list);
    ASSERT_FALSE(list->empty());
    EXPECT_EQ(list->front(), c.first);
    for (const std::u16string_view reading : c.also) {
      EXPECT_NE(std::find(list->begin(), list->end(), reading), list->end())
          << platform::utf16ToUtf8(reading);
    }
  }
}

// A run of 300,000 kanji, far longer than any sentence: the lookup reads it whole, in both the
// per-run and the contextual source, within half a gigabyte of address space (one lattice over the
// whole run took gigabytes).
TEST_F(ReadingMecabLookupTest, LongRunHasARealReading) {
  std::u16string run, expected;
  while (run.size() < 300000) {
    run += u"日本国憲法";
    expected += u"にほんこくけんぽう";
  }
  const fs::path folder = fs::temp_directory_path() / ("orvanta-long-run-" + std::to_string(::getpid()));
  fs::create_directories(folder);
  const pid_t child = ::fork();
  if (child == 0) {
#ifndef ORVANTA_SANITIZED  // the address sanitizer reserves more address space than this
    const rlimit limit{512ull * 1024 * 1024, 512ull * 1024 * 1024};
    ::setrlimit(RLIMIT_AS, &limit);
#endif
    std::ofstream(folder / "per-run", std::ios::binary) << platform::utf16ToUtf8(kanjiToKana.reading(run));
    std::ofstream(folder / "contextual", std::ios::binary)
        << platform::utf16ToUtf8(ContextualReadingSource(run).reading(run));
    ::_exit(0);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
  for (const char* mode : {"per-run", "contextual"}) {
    std::ifstream file(folder / mode, std::ios::binary);
    const std::string reading{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    EXPECT_TRUE(reading == platform::utf16ToUtf8(expected))
        << mode << ": " << reading.size() << " bytes: " << reading.substr(0, 90);
  }
  fs::remove_all(folder);
}

TEST_F(ReadingMecabLookupTest, BlankTextHasNoList) {
  EXPECT_EQ(ime.IME_getReadingList(u" \u3000"), std::nullopt);
  EXPECT_EQ(kanjiToKana.reading(u""), u"");
}

}  // namespace
}  // namespace orvanta::reading
