// The A form made from a W-form conversion list: its exact bytes for crafted lists, and lists that
// contradict themselves held to their bytes.
#include "platform/ime/candidate_list_conversion.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace orvanta::platform {
namespace {

void put32(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint32_t value) {
  if (bytes.size() < at + 4) bytes.resize(at + 4, 0);
  for (int i = 0; i < 4; ++i)
    bytes[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(value >> (8 * i));
}

// A W list: header (style 1, selection `selection`, page start 0, page size count), the offsets,
// then the candidates in `order` (indices into `candidates`), each with its NUL.
std::vector<std::uint8_t> listW(const std::vector<std::u16string>& candidates, const std::vector<int>& order,
                                std::uint32_t selection = 0) {
  const auto count = static_cast<std::uint32_t>(candidates.size());
  std::vector<std::uint8_t> bytes(24 + 4 * candidates.size(), 0);
  for (int index : order) {
    put32(bytes, 24 + 4 * static_cast<std::size_t>(index), static_cast<std::uint32_t>(bytes.size()));
    for (char16_t unit : candidates[static_cast<std::size_t>(index)]) {
      bytes.push_back(static_cast<std::uint8_t>(unit & 0xFF));
      bytes.push_back(static_cast<std::uint8_t>(unit >> 8));
    }
    bytes.push_back(0);
    bytes.push_back(0);
  }
  put32(bytes, 0, static_cast<std::uint32_t>(bytes.size()));
  put32(bytes, 4, 1);
  put32(bytes, 8, count);
  put32(bytes, 12, selection);
  put32(bytes, 20, count);
  return bytes;
}

// The A list as ImmGetConversionListA lays it out, from code page 932 candidates in index order.
std::vector<std::uint8_t> listA(const std::vector<std::string>& candidates, std::uint32_t selection = 0) {
  const auto count = static_cast<std::uint32_t>(candidates.size());
  std::vector<std::uint8_t> bytes(24 + 4 * candidates.size(), 0);
  for (std::uint32_t i = 0; i < count; ++i) {
    put32(bytes, 24 + 4 * i, static_cast<std::uint32_t>(bytes.size()));
    bytes.insert(bytes.end(), candidates[i].begin(), candidates[i].end());
    bytes.push_back(0);
  }
  put32(bytes, 0, static_cast<std::uint32_t>(bytes.size()));
  put32(bytes, 4, 1);
  put32(bytes, 8, count);
  put32(bytes, 12, selection);
  put32(bytes, 20, count);
  return bytes;
}

struct Case {
  const char* name;
  std::vector<std::uint8_t> w;
  std::vector<std::uint8_t> a;
};

TEST(CandidateListConversionTest, GivesTheBytesOfTheAForm) {
  const std::vector<Case> cases = {
      {"three candidates", listW({u"かんじ", u"カンジ", u"ｶﾝｼﾞ"}, {0, 1, 2}),
       listA({"\x82\xa9\x82\xf1\x82\xb6", "\x83\x4a\x83\x93\x83\x57", "\xb6\xdd\xbc\xde"})},
      {"the selection and paging fields are kept", listW({u"あ", u"い"}, {0, 1}, 1),
       listA({"\x82\xa0", "\x82\xa2"}, 1)},
      {"no candidate", listW({}, {}), listA({})},
      {"an empty candidate", listW({u"", u"あ"}, {0, 1}), listA({"", "\x82\xa0"})},
      // The A form packs the candidates in the order of the offset array.
      {"candidates stored in another order", listW({u"あ", u"いう"}, {1, 0}),
       listA({"\x82\xa0", "\x82\xa2\x82\xa4"})},
      // What code page 932 cannot hold becomes "?", one per UTF-16 unit, as Windows' converter does.
      {"characters outside code page 932", listW({u"\U00020BB7ａé", u"ABC"}, {0, 1}),
       listA({"??\x82\x81?", "ABC"})},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(candidateListWToA(c.w), c.a) << c.name;
  }
}

TEST(CandidateListConversionTest, HoldsAContradictoryListToItsBytes) {
  std::vector<std::uint8_t> noNul = listW({u"あい"}, {0});
  noNul.resize(noNul.size() - 2);  // the last candidate loses its NUL
  put32(noNul, 0, static_cast<std::uint32_t>(noNul.size()));

  std::vector<std::uint8_t> offsetBeyond = listW({u"あ", u"い"}, {0, 1});
  put32(offsetBeyond, 28, 5000);

  std::vector<std::uint8_t> oddLength = listW({u"あ"}, {0});
  oddLength.resize(oddLength.size() - 1);

  const std::vector<Case> cases = {
      {"a missing NUL ends the candidate at the end of the bytes", noNul, listA({"\x82\xa0\x82\xa2"})},
      {"an offset beyond the bytes gives an empty candidate", offsetBeyond, listA({"\x82\xa0", ""})},
      {"an odd byte at the end is no unit", oddLength, listA({"\x82\xa0"})},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(candidateListWToA(c.w), c.a) << c.name;
  }

  std::vector<std::uint8_t> countBeyond = listW({u"あ"}, {0});
  put32(countBeyond, 8, 1000);  // more offsets than the bytes hold
  EXPECT_TRUE(candidateListWToA(countBeyond).empty());
  EXPECT_TRUE(candidateListWToA(std::vector<std::uint8_t>(23, 0)).empty());
}

}  // namespace
}  // namespace orvanta::platform
