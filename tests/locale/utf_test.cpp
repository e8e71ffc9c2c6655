// UTF-8 at the edges of the system: strict decoding with the offset of the first bad byte.
#include "platform/locale/utf.h"

#include <gtest/gtest.h>

#include <string>

namespace orvanta::platform {
namespace {

// One sequence of each UTF-8 length from one to four bytes, ending at U+10FFFF, and encoding the
// result must give back the same bytes.
TEST(UtfTest, DecodesEveryLengthAndSurrogatePairs) {
  const auto result = utf8ToUtf16("a\xC3\xA9\xE6\xBC\xA2\xF0\xA0\xAE\xB7\xF4\x8F\xBF\xBF");
  EXPECT_FALSE(result.errorOffset);
  EXPECT_EQ(result.text, u"a\u00E9\u6F22\U00020BB7\U0010FFFF");
  EXPECT_EQ(utf16ToUtf8(result.text), "a\xC3\xA9\xE6\xBC\xA2\xF0\xA0\xAE\xB7\xF4\x8F\xBF\xBF");
}

struct InvalidCase {
  const char* what;
  std::string bytes;
  std::size_t offset;
  std::u16string before;  // what was decoded before the error
};

// The offset is where the bad sequence starts, not the byte that breaks it: a three-byte form cut
// after two bytes reports its lead byte, as in the last case at offset 3.
TEST(UtfTest, ReportsTheOffsetOfTheFirstInvalidSequence) {
  const InvalidCase cases[] = {
      {"stray continuation byte", "ab\x80", 2, u"ab"},
      {"overlong two-byte form", "\xC0\xAF", 0, u""},
      {"overlong two-byte form C1", "x\xC1\xBF", 1, u"x"},
      {"overlong three-byte form", "\xE0\x80\xAF", 0, u""},
      {"overlong four-byte form", "\xF0\x8F\xBF\xBF", 0, u""},
      {"surrogate half", "\xE3\x81\x82\xED\xA0\x80", 3, u"\u3042"},
      {"above U+10FFFF", "\xF4\x90\x80\x80", 0, u""},
      {"lead byte F5", "\xF5\x80\x80\x80", 0, u""},
      {"byte FF", "\xFF", 0, u""},
      {"sequence cut by the end", "\xE6\xBC", 0, u""},
      {"sequence cut by an ASCII byte",
       "\xE6\xBC"
       "A",
       0, u""},
      {"second sequence bad", "\xE6\xBC\xA2\xE5\xAD", 3, u"\u6F22"},
  };
  for (const auto& c : cases) {
    const auto result = utf8ToUtf16(c.bytes);
    ASSERT_TRUE(result.errorOffset) << c.what;
    EXPECT_EQ(*result.errorOffset, c.offset) << c.what;
    EXPECT_EQ(result.text, c.before) << c.what;
  }
}

// Lone surrogates of either kind become the three-byte replacement character instead of failing.
TEST(UtfTest, LoneSurrogateBecomesReplacementCharacterInUtf8) {
  EXPECT_EQ(utf16ToUtf8(u"a\xD800z"), "a\xEF\xBF\xBDz");
  EXPECT_EQ(utf16ToUtf8(u"\xDC00"), "\xEF\xBF\xBD");
  // NUL is built with a count because a literal would end at it; it must stay one byte, neither
  // dropped nor written in a longer form.
  EXPECT_EQ(utf16ToUtf8(std::u16string(1, u'\0')), std::string(1, '\0'));
}

}  // namespace
}  // namespace orvanta::platform
