// The tagged-text document: the five tag texts, its start, escaping, and its code page 932 form.
#include "engine/tag_text.h"

#include <gtest/gtest.h>

#include <string>

namespace orvanta::engine {
namespace {

TEST(TagTextTest, FiveTagTextsAndTheirLengths) {
  EXPECT_EQ(myHeaderTag,
            u"<SJIS-WIN>\r\n<Version:2.000000><FeatureSet:InDesign-Japanese><ColorTable:=<Black:COLOR:CMYK:"
            u"Process:0.000000,0.000000,0.000000,1.000000>>");
  EXPECT_EQ(myHeaderTag.size(), 136u);
  EXPECT_EQ(myParaTag, u"<ParaStyle:>");
  EXPECT_EQ(myParaTag.size(), 12u);
  EXPECT_EQ(myRubyOpenTag, u"<cRuby:1><cRubyString:");
  EXPECT_EQ(myRubyOpenTag.size(), 22u);
  EXPECT_EQ(myRubyMidTag, u"><cMojiRuby:0>");
  EXPECT_EQ(myRubyMidTag.size(), 14u);
  EXPECT_EQ(myRubyCloseTag, u"<cRuby:><cRubyString:><cMojiRuby:>");
  EXPECT_EQ(myRubyCloseTag.size(), 34u);
}

TEST(TagTextTest, StartDropsWhatTheDocumentHeld) {
  std::u16string myTag_Buff = u"the last run's document";
  startTagText(myTag_Buff);
  EXPECT_EQ(myTag_Buff, std::u16string(myHeaderTag) + u"<ParaStyle:>");
  EXPECT_EQ(myTag_Buff.size(), 148u);
}

struct EncodeCase {
  const char* what;
  std::u16string document;
  std::string bytes;
};

TEST(TagTextTest, EncodesCharactersWithoutAFormAsUnicodeTags) {
  const EncodeCase cases[] = {
      {"ASCII tags stay", u"<ParaStyle:>", "<ParaStyle:>"},
      {"kanji and hiragana are two bytes", u"漢か", "\x8A\xBF\x82\xA9"},
      {"half-width katakana is one byte", u"ｶﾅ", "\xB6\xC5"},
      {"CR LF", u"\r\n", "\r\n"},
      {"ゔ", u"ゔ", "<0x3094>"},
      {"at least four digits", u"\u00A5", "<0x00A5>"},
      {"upper-case hex", u"\u2014\uFFFD", "<0x2014><0xFFFD>"},
      {"NUL has no form", std::u16string(1, u'\0'), "<0x0000>"},
      {"surrogate pair as one tag", u"\U00020BB7", "<0x20BB7>"},
      {"last code point", u"\U0010FFFF", "<0x10FFFF>"},
      {"first supplementary code point", u"\U00010000", "<0x10000>"},
      {"lone high surrogate", u"a\xD842z", "a<0xD842>z"},
      {"lone low surrogate", u"\xDFB7", "<0xDFB7>"},
      {"high surrogate at the end", u"\xD842", "<0xD842>"},
      {"two high surrogates then a low one", u"\xD842\xD842\xDFB7", "<0xD842><0x20BB7>"},
      {"low before high is no pair", u"\xDFB7\xD842", "<0xDFB7><0xD842>"},
      {"a question mark is itself", u"?", "?"},
      {"user-defined area", u"\uE000", "\xF0\x40"},
      {"IBM extension as Windows writes it", u"纊", "\xFA\x5C"},
  };
  for (const auto& c : cases) EXPECT_EQ(encodeTagText(c.document), c.bytes) << c.what;
}

TEST(TagTextTest, BodyEscapesMarkupCharacters) {
  std::u16string myTag_Buff = u"<ParaStyle:>";
  appendTagTextBody(myTag_Buff, u"a<b>c\\d＜＼");
  EXPECT_EQ(myTag_Buff, u"<ParaStyle:>a\\<b\\>c\\\\d＜＼");
}

}  // namespace
}  // namespace orvanta::engine
