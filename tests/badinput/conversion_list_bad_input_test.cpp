// The conversion-list reader given lists far beyond what a real input method writes: a 1 MB list
// and headers whose counts and offsets contradict its bytes. It reads only the buffer it sized.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/locale/cp932.h"
#include "reading/basImm32.h"
#include "tests/reading/scripted_input_method.h"

namespace orvanta::reading {
namespace {

using testing::CandidateListBytes;
using testing::ScriptedInputMethod;

ScriptedInputMethod serving(const std::string& bytes) {
  ScriptedInputMethod ime;
  ime.list = bytes;
  return ime;
}

TEST(ConversionListBadInputTest, OneMegabyteListIsReadWhole) {
  std::vector<std::string> candidates;
  std::size_t bytes = 0;
  while (bytes < 1024 * 1024) {
    candidates.push_back(platform::toCp932(u"かんじ") + std::to_string(candidates.size()));
    bytes += candidates.back().size() + 5;  // the text, its NUL and its offset
  }
  ScriptedInputMethod ime = serving(CandidateListBytes(candidates).bytes());
  ASSERT_GE(ime.list.size(), 1024u * 1024u);
  basImm32 lookup(ime, 1);
  const auto list = lookup.IME_getReadingList(u"漢字");
  ASSERT_TRUE(list);
  ASSERT_EQ(list->size(), candidates.size());
  EXPECT_EQ(list->front(), u"かんじ０");
  std::u16string lastNumber;  // full-width, as every reading is normalised
  for (char digit : std::to_string(candidates.size() - 1)) lastNumber.push_back(u'０' + (digit - '0'));
  EXPECT_EQ(list->back(), u"かんじ" + lastNumber);
  EXPECT_EQ(lookup.IME_getReading(u"漢字"), platform::fromCp932(candidates.front()));
}

struct MalformedList {
  const char* what;
  std::string bytes;
  std::optional<std::uint32_t> sizeAnswer;
  std::vector<std::u16string> entries;
};

// Counts beyond the bytes, offsets past the end, a header cut short, a size answer larger than
// what is written: the entries are what the bytes hold, never more.
TEST(ConversionListBadInputTest, MalformedHeadersReadNothingBeyondTheBytes) {
  const std::string kana = platform::toCp932(u"かんじ");
  const MalformedList cases[] = {
      {"count of four billion",
       CandidateListBytes({kana}).count(0xFFFFFFFF).bytes(),
       std::nullopt,
       {u"かんじ"}},
      {"first offset past the end",
       CandidateListBytes({kana}).offset(0, 0x7FFFFFFF).bytes(),
       std::nullopt,
       {}},
      // dwOffset[0] lies beyond the bytes and reads as 0: the header's own bytes are the text.
      {"header cut short",
       std::string("\x20\0\0\0\1\0\0\0\5\0", 10),
       std::nullopt,
       {u"\u3000", u"", u"", u"\x01", u""}},
      {"size answer twice the bytes", CandidateListBytes({kana}).bytes(), 2 * 32 + 8, {u"かんじ"}},
  };
  for (const MalformedList& c : cases) {
    ScriptedInputMethod ime = serving(c.bytes);
    ime.sizeAnswer = c.sizeAnswer;
    basImm32 lookup(ime, 1);
    const auto list = lookup.IME_getReadingList(u"漢字");
    ASSERT_TRUE(list) << c.what;
    EXPECT_EQ(*list, c.entries) << c.what;
  }
}

}  // namespace
}  // namespace orvanta::reading
