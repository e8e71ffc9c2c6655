// Code page 932 conversion: the cases where Windows' converter differs from a plain Shift-JIS
// table, in both directions, and the handling of bytes that do not decode.
#include "platform/locale/cp932.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace orvanta::platform {
namespace {

// The bytes come from appendCp932Code, so these tests also rely on its byte order.
std::string bytesOf(std::uint16_t code) {
  std::string out;
  appendCp932Code(out, code);
  return out;
}

struct DecodeCase {
  const char* what;
  std::uint16_t code;  // single byte, or lead * 256 + trail
  char16_t expected;
};

// The user-defined rows show the row width: 0xF0FC gives U+E0BB and 0xF140 gives U+E0BC, so each
// lead byte holds 188 codes (trails 0x40 to 0xFC less 0x7F), and ten lead bytes 0xF0 to 0xF9 give
// 1880 codes, ending at U+E000 + 1879 = U+E757.
TEST(Cp932Test, DecodesEveryExtensionAsWindowsDoes) {
  const DecodeCase cases[] = {
      {"NEC row 13 first", 0x8740, u'\u2460'},          // ①
      {"NEC row 13 roman numeral", 0x8754, u'\u2160'},  // Ⅰ
      {"NEC row 13 numero", 0x8782, u'\u2116'},         // №
      {"NEC row 13 ≒", 0x8790, u'\u2252'},
      {"NEC row 13 last", 0x879C, u'\u222A'},         // ∪
      {"NEC-selected IBM first", 0xED40, u'\u7E8A'},  // 纊
      {"NEC-selected IBM small roman", 0xEEEF, u'\u2170'},
      {"NEC-selected IBM not sign", 0xEEF9, u'\uFFE2'},
      {"NEC-selected IBM last", 0xEEFC, u'\uFF02'},
      {"IBM first", 0xFA40, u'\u2170'},
      {"IBM not sign", 0xFA54, u'\uFFE2'},
      {"IBM kanji", 0xFA5C, u'\u7E8A'},
      {"IBM last", 0xFC4B, u'\u9ED1'},  // 黑
      {"user-defined first", 0xF040, u'\uE000'},
      {"user-defined end of first row", 0xF0FC, u'\uE0BB'},
      {"user-defined second row", 0xF140, u'\uE0BC'},
      {"user-defined last", 0xF9FC, u'\uE757'},
      {"single 0x80", 0x80, u'\u0080'},
      {"single 0xA0", 0xA0, u'\uF8F0'},
      {"single 0xFD", 0xFD, u'\uF8F1'},
      {"single 0xFE", 0xFE, u'\uF8F2'},
      {"single 0xFF", 0xFF, u'\uF8F3'},
      {"backslash stays", 0x5C, u'\\'},
      {"tilde stays", 0x7E, u'~'},
      {"half-width katakana", 0xB6, u'\uFF76'},
      {"NUL", 0x00, u'\0'},
  };
  for (const auto& c : cases) {
    // Each case must decode without error to exactly one UTF-16 unit.
    const auto result = fromCp932Strict(bytesOf(c.code));
    EXPECT_FALSE(result.errorOffset) << c.what;
    EXPECT_EQ(result.text, std::u16string(1, c.expected)) << c.what;
  }
}

struct EncodeCase {
  const char* what;
  char16_t character;
  std::uint16_t expected;  // 0: no form
};

// Several codes decode to one character, e.g. 0x8790 and 0x81E0 both give U+2252, so the encoder
// must choose; each group below names the row that wins.
TEST(Cp932Test, EncodesWithWindowsPreferences) {
  const EncodeCase cases[] = {
      // IBM rows rather than the NEC-selected IBM rows.
      {"纊", u'\u7E8A', 0xFA5C},
      {"small roman one", u'\u2170', 0xFA40},
      {"fullwidth apostrophe", u'\uFF07', 0xFA56},
      {"fullwidth quotation mark", u'\uFF02', 0xFA57},
      {"fullwidth broken bar", u'\uFFE4', 0xFA55},
      {"黑", u'\u9ED1', 0xFC4B},
      // NEC row 13 rather than the IBM rows.
      {"roman one", u'\u2160', 0x8754},
      {"numero", u'\u2116', 0x8782},
      {"telephone sign", u'\u2121', 0x8784},
      {"parenthesized kabu", u'\u3231', 0x878A},
      {"circled one", u'\u2460', 0x8740},
      // JIS row 2 rather than NEC row 13 (and the IBM rows).
      {"≒", u'\u2252', 0x81E0},
      {"≡", u'\u2261', 0x81DF},
      {"∫", u'\u222B', 0x81E7},
      {"√", u'\u221A', 0x81E3},
      {"⊥", u'\u22A5', 0x81DB},
      {"∠", u'\u2220', 0x81DA},
      {"∵", u'\u2235', 0x81E6},
      {"∩", u'\u2229', 0x81BF},
      {"∪", u'\u222A', 0x81BE},
      {"fullwidth not sign", u'\uFFE2', 0x81CA},
      // The single bytes and the user-defined area go back where they came from.
      {"U+0080", u'\u0080', 0x80},
      {"U+F8F0", u'\uF8F0', 0xA0},
      {"U+F8F1", u'\uF8F1', 0xFD},
      {"U+F8F3", u'\uF8F3', 0xFF},
      {"first private use", u'\uE000', 0xF040},
      {"last private use", u'\uE757', 0xF9FC},
      {"horizontal bar", u'\u2015', 0x815C},
      {"fullwidth tilde", u'\uFF5E', 0x8160},
      // No best fit.
      {"yen sign", u'\u00A5', 0},
      {"overline", u'\u203E', 0},
      {"em dash", u'\u2014', 0},
      {"not sign", u'\u00AC', 0},
      {"wave dash", u'\u301C', 0},
      {"ゔ", u'\u3094', 0},
      {"private use beyond the area", u'\uE758', 0},
      {"NUL", u'\0', 0},
      {"high surrogate", u'\xD842', 0},
      {"low surrogate", u'\xDFB7', 0},
  };
  // Three views must agree per case: the code, whether a form exists, and toCp932, which writes
  // "?" where there is no form.
  for (const auto& c : cases) {
    EXPECT_EQ(cp932CodeOf(c.character), c.expected) << c.what;
    EXPECT_EQ(hasCp932Form(c.character), c.expected != 0) << c.what;
    const std::string expectedBytes = c.expected == 0 ? "?" : bytesOf(c.expected);
    EXPECT_EQ(toCp932(std::u16string(1, c.character)), expectedBytes) << c.what;
  }
}

// Every character with a form decodes back to itself; a character decoded from any code encodes
// to a code that decodes to the same character.
TEST(Cp932Test, RoundTripsEveryCharacterWithAForm) {
  int withForm = 0;
  for (std::uint32_t c = 0; c <= 0xFFFF; ++c) {
    const auto unit = static_cast<char16_t>(c);
    const std::uint16_t code = cp932CodeOf(unit);
    if (code == 0) continue;
    ++withForm;
    const auto back = fromCp932Strict(bytesOf(code));
    ASSERT_FALSE(back.errorOffset) << std::hex << c;
    ASSERT_EQ(back.text, std::u16string(1, unit)) << std::hex << c;
  }
  // The count pins the size of the table, so a character gained or lost fails here even when every
  // round trip holds.
  EXPECT_EQ(withForm, 9401);
  // The reverse need not return the same code: 0xEEEF decodes to U+2170, which encodes to 0xFA40,
  // and that must decode to U+2170 again.
  for (unsigned lead = 0x81; lead <= 0xFC; ++lead) {
    for (unsigned trail = 0x40; trail <= 0xFC; ++trail) {
      const auto decoded = fromCp932Strict(bytesOf(static_cast<std::uint16_t>(lead * 256 + trail)));
      // Codes that fail to decode or give more than one unit are not part of the round trip.
      if (decoded.errorOffset || decoded.text.size() != 1) continue;
      const std::uint16_t code = cp932CodeOf(decoded.text[0]);
      ASSERT_NE(code, 0) << std::hex << lead << trail;
      EXPECT_EQ(fromCp932(bytesOf(code)), decoded.text) << std::hex << lead << trail;
    }
  }
}

TEST(Cp932Test, EncodesMixedText) {
  // ASCII and CR LF stay single bytes, the kanji takes two bytes and the half-width katakana one.
  EXPECT_EQ(toCp932(u"A漢ｶ\r\n"), "A\x8A\xBF\xB6\r\n");
  EXPECT_EQ(toCp932(u"ゔ¥"), "??");
  // A character beyond the BMP is two surrogate units, and each has no form, so it yields two
  // question marks.
  EXPECT_EQ(toCp932(u"\U00020BB7"), "??");  // each half of a surrogate pair on its own
  EXPECT_EQ(toCp932(u""), "");
}

struct UndecodableCase {
  const char* what;
  std::string bytes;
  std::u16string lenient;    // fromCp932
  std::size_t strictOffset;  // fromCp932Strict
  std::u16string strictText;
};

// Lenient decoding puts U+30FB in place of each bad sequence and goes on; strict decoding stops at
// the first one, giving its byte offset and only the text before it.
TEST(Cp932Test, UndecodableSequencesBecomeKatakanaMiddleDotOrAreReported) {
  // Where the byte after a lead cannot trail, only the lead is consumed and the next byte decodes
  // on its own, so "\x88\xFD" gives U+30FB then U+F8F1.
  const UndecodableCase cases[] = {
      {"undefined pair",
       "A\x85\x40"
       "B",
       u"A\u30FBB", 1, u"A"},
      {"undefined pair after the IBM rows", "\xFC\x4C", u"\u30FB", 0, u""},
      {"undefined lead 0xEF", "\xEF\x40", u"\u30FB", 0, u""},
      {"lead byte at the end", "\x82\xA0\x82", u"\u3042\u30FB", 2, u"\u3042"},
      {"lead byte before a byte that cannot trail",
       "\x82\x20"
       "A",
       u"\u30FB A", 0, u""},
      {"lead byte before 0x7F", "\x88\x7F", u"\u30FB\x7F", 0, u""},
      {"lead byte before 0xFD", "\x88\xFD", u"\u30FB\uF8F1", 0, u""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(fromCp932(c.bytes), c.lenient) << c.what;
    const auto strict = fromCp932Strict(c.bytes);
    ASSERT_TRUE(strict.errorOffset) << c.what;
    EXPECT_EQ(*strict.errorOffset, c.strictOffset) << c.what;
    EXPECT_EQ(strict.text, c.strictText) << c.what;
  }
}

}  // namespace
}  // namespace orvanta::platform
