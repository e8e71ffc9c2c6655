// The MeCab reverse-conversion engine as the input method manager: handles, the size query and
// fetch, and the CANDIDATELIST bytes it writes.
#include "platform/ime/mecab_input_method.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "platform/ime/mecab_analyzer.h"
#include "platform/locale/cp932.h"

namespace orvanta::platform {
namespace {

std::uint32_t field(const std::vector<std::uint8_t>& bytes, std::size_t at) {
  return bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 |
         static_cast<std::uint32_t>(bytes[at + 3]) << 24;
}

class ImeMecabInputMethodTest : public ::testing::Test {
 protected:
  std::unique_ptr<InputMethodApi> ime = createMecabInputMethod();
  KeyboardLayoutHandle layout = ime->GetKeyboardLayout(ime->currentThreadId());
  WindowHandle imeWindow = ime->ImmGetDefaultIMEWnd(0x42);
  InputContextHandle context = ime->ImmGetContext(imeWindow);

  // Size query, then fetch into a buffer of exactly that size.
  std::vector<std::uint8_t> conversionList(const std::string& source) {
    std::uint8_t scratch[1] = {0};
    const std::uint32_t size =
        ime->ImmGetConversionListA(layout, context, source.c_str(), scratch, 0, GCL_REVERSECONVERSION);
    std::vector<std::uint8_t> buffer(size, 0);
    if (size == 0) return buffer;
    EXPECT_EQ(ime->ImmGetConversionListA(layout, context, source.c_str(), buffer.data(), size,
                                         GCL_REVERSECONVERSION),
              size);
    return buffer;
  }
};

TEST_F(ImeMecabInputMethodTest, HandlesExistForAnyMainWindow) {
  EXPECT_NE(layout, 0u);
  EXPECT_NE(imeWindow, 0u);
  EXPECT_NE(context, 0u);
  EXPECT_EQ(ime->ImmGetDefaultIMEWnd(0), 0u);
  EXPECT_EQ(ime->ImmGetContext(0), 0u);
  EXPECT_TRUE(ime->ImmReleaseContext(imeWindow, context));
}

TEST_F(ImeMecabInputMethodTest, WritesAWellFormedCandidateList) {
  const std::vector<std::uint8_t> list = conversionList(toCp932(u"日本"));
  ASSERT_GE(list.size(), kCandidateListHeaderBytes + 4);
  const std::uint32_t count = field(list, 8);
  EXPECT_EQ(field(list, 0), list.size());
  EXPECT_GE(count, 2u);
  EXPECT_LE(count, static_cast<std::uint32_t>(kMaxCandidates));
  EXPECT_EQ(field(list, 12), 0u);  // the best candidate is selected
  std::set<std::string> candidates;
  std::size_t expectedOffset = kCandidateListHeaderBytes + 4 * count;
  for (std::uint32_t i = 0; i < count; ++i) {
    const std::uint32_t offset = field(list, kCandidateListHeaderBytes + 4 * i);
    ASSERT_EQ(offset, expectedOffset);
    const std::string candidate(reinterpret_cast<const char*>(list.data()) + offset);
    EXPECT_FALSE(candidate.empty());
    candidates.insert(candidate);
    expectedOffset += candidate.size() + 1;
  }
  EXPECT_EQ(expectedOffset, list.size());
  EXPECT_EQ(candidates.size(), count) << "candidates are distinct";
  // Best first: the first candidate is the reading of the best analysis.
  std::u16string best;
  for (const auto& morpheme : MecabAnalyzer::shared().parse(u"日本")) best += morpheme.reading;
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(list.data()) + field(list, 24)), toCp932(best));
}

TEST_F(ImeMecabInputMethodTest, AnswersNothingWhereNoListFits) {
  const std::string source = toCp932(u"漢字");
  std::uint8_t scratch[1] = {0};
  const std::uint32_t size =
      ime->ImmGetConversionListA(layout, context, source.c_str(), scratch, 0, GCL_REVERSECONVERSION);
  ASSERT_GT(size, 0u);
  std::vector<std::uint8_t> small(size - 1, 0xEE);
  EXPECT_EQ(ime->ImmGetConversionListA(layout, context, source.c_str(), small.data(), size - 1,
                                       GCL_REVERSECONVERSION),
            0u);
  EXPECT_EQ(small, std::vector<std::uint8_t>(size - 1, 0xEE));
  EXPECT_EQ(ime->ImmGetConversionListA(layout, context, source.c_str(), scratch, 0, 1), 0u) << "other flags";
  EXPECT_EQ(ime->ImmGetConversionListA(layout, 0, source.c_str(), scratch, 0, GCL_REVERSECONVERSION), 0u);
  // A kanji the dictionary does not know gives no reading at all rather than a reading that skips it.
  EXPECT_TRUE(conversionList(toCp932(u"\u9FA0")).empty());
}

TEST_F(ImeMecabInputMethodTest, FetchAnswersTheTextItIsGiven) {
  // A query for one text followed by a fetch for another must not hand over the first list.
  const std::string first = toCp932(u"漢字"), second = toCp932(u"学校");
  std::uint8_t scratch[1] = {0};
  ime->ImmGetConversionListA(layout, context, first.c_str(), scratch, 0, GCL_REVERSECONVERSION);
  const std::vector<std::uint8_t> expected = conversionList(second);
  std::vector<std::uint8_t> buffer(expected.size(), 0);
  ASSERT_EQ(ime->ImmGetConversionListA(layout, context, second.c_str(), buffer.data(),
                                       static_cast<std::uint32_t>(buffer.size()), GCL_REVERSECONVERSION),
            expected.size());
  EXPECT_EQ(buffer, expected);
}

// A lone 年 after digits (2024年) reads ねん in running text; MeCab alone puts とし first. The
// learned preference reorders the list without changing what is in it.
TEST_F(ImeMecabInputMethodTest, LearnedPreferenceReordersButKeepsTheCandidates) {
  auto plain = createMecabInputMethod(/*learnedPreferences=*/false);
  const auto candidatesOf = [&](InputMethodApi& method, const std::string& source) {
    std::vector<std::uint8_t> list(4096, 0);
    const std::uint32_t size =
        method.ImmGetConversionListA(layout, context, source.c_str(), list.data(),
                                     static_cast<std::uint32_t>(list.size()), GCL_REVERSECONVERSION);
    std::vector<std::u16string> candidates;
    for (std::uint32_t i = 0; size != 0 && i < field(list, 8); ++i)
      candidates.push_back(fromCp932(
          reinterpret_cast<const char*>(list.data() + field(list, kCandidateListHeaderBytes + 4 * i))));
    return candidates;
  };
  for (const char16_t* text : {u"年", u"月"}) {
    const auto learned = candidatesOf(*ime, toCp932(text));
    const auto mecab = candidatesOf(*plain, toCp932(text));
    ASSERT_FALSE(mecab.empty());
    EXPECT_NE(mecab.front(), learned.front());
    EXPECT_EQ(std::set<std::u16string>(learned.begin(), learned.end()),
              std::set<std::u16string>(mecab.begin(), mecab.end()));
  }
  EXPECT_EQ(candidatesOf(*ime, toCp932(u"年")).front(), u"ネン");
  // A lookup with okurigana keeps MeCab's ranking.
  EXPECT_EQ(candidatesOf(*ime, toCp932(u"年に")), candidatesOf(*plain, toCp932(u"年に")));
}

// A list for a caller that reads only the first candidate holds that candidate alone, the same
// as the first of the whole list: where the best analysis fits, and where a later one must come
// first (okurigana as written, a lone run read as one word, a learned or a compound's reading).
TEST_F(ImeMecabInputMethodTest, AFirstOnlyListHoldsTheFirstCandidateOfTheWholeList) {
  auto firstOnly = createMecabInputMethod(/*learnedPreferences=*/true, CandidateList::FirstOnly);
  const auto candidatesOf = [&](InputMethodApi& method, const std::u16string& text) {
    const std::string source = toCp932(text);
    std::vector<std::uint8_t> list(4096, 0);
    const std::uint32_t size =
        method.ImmGetConversionListA(layout, context, source.c_str(), list.data(),
                                     static_cast<std::uint32_t>(list.size()), GCL_REVERSECONVERSION);
    std::vector<std::u16string> candidates;
    for (std::uint32_t i = 0; size != 0 && i < field(list, 8); ++i)
      candidates.push_back(fromCp932(
          reinterpret_cast<const char*>(list.data() + field(list, kCandidateListHeaderBytes + 4 * i))));
    return candidates;
  };
  for (const char16_t* text :
       {u"日本", u"東京へ", u"年", u"月", u"年に", u"円安が", u"生", u"今日は", u"行った", u"上手", u"入口",
        u"避難所で", u"申立てにより", u"噫", u"一人で", u"十分な"}) {
    SCOPED_TRACE(fromCp932(toCp932(text)).size());
    const auto whole = candidatesOf(*ime, text);
    const auto first = candidatesOf(*firstOnly, text);
    if (whole.empty()) {
      EXPECT_TRUE(first.empty());
      continue;
    }
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(first.front(), whole.front());
  }
}

}  // namespace
}  // namespace orvanta::platform
