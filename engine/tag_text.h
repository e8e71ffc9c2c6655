// The InDesign Tagged Text document that automatic ruby builds: its five fixed tag texts, the
// start of a document, the escaping of text between tags, and its encoding for the exchange file.
#pragma once

#include <string>
#include <string_view>

namespace orvanta::engine {

inline constexpr std::u16string_view myHeaderTag =
    u"<SJIS-WIN>\r\n<Version:2.000000><FeatureSet:InDesign-Japanese><ColorTable:=<Black:COLOR:CMYK:"
    u"Process:0.000000,0.000000,0.000000,1.000000>>";
// The same header for the application's Unicode tagged text (UTF-16 little-endian with a byte-order
// mark): only the encoding tag of the first line differs.
inline constexpr std::u16string_view kUnicodeHeaderTag =
    u"<UNICODE-WIN>\r\n<Version:2.000000><FeatureSet:InDesign-Japanese><ColorTable:=<Black:COLOR:CMYK:"
    u"Process:0.000000,0.000000,0.000000,1.000000>>";
inline constexpr std::u16string_view myParaTag = u"<ParaStyle:>";
inline constexpr std::u16string_view myRubyOpenTag = u"<cRuby:1><cRubyString:";
inline constexpr std::u16string_view myRubyMidTag = u"><cMojiRuby:0>";
inline constexpr std::u16string_view myRubyCloseTag = u"<cRuby:><cRubyString:><cMojiRuby:>";

// Sets the document to the header and the paragraph tag, dropping what it held.
void startTagText(std::u16string& myTag_Buff);

// Appends text that stands between tags: "<", ">" and "\" are markup in tagged text and are
// written as "\<", "\>" and "\\" so that they come back as the characters themselves.
void appendTagTextBody(std::u16string& myTag_Buff, std::u16string_view text);

// Appends a ruby group: the open tag, the reading, the mid tag, the kanji run, the close tag.
void appendRubyGroup(std::u16string& myTag_Buff, std::u16string_view kanji, std::u16string_view reading);

// The document in code page 932, as the exchange file holds it. A character without a code page
// 932 form is written as a Unicode character tag (<0x3094>, a surrogate pair as one tag of its
// code point: <0x20BB7>), so that placing the file loses nothing; a lone surrogate half, which has
// no code point, is written as a tag of its unit (<0xD800>) for the same reason. The tag texts
// themselves are ASCII.
std::string encodeTagText(std::u16string_view myTag_Buff);

// The document in UTF-16 little-endian, as the Unicode tagged text holds it after its byte-order
// mark: every character as itself.
std::string encodeUnicodeTagText(std::u16string_view myTag_Buff);

}  // namespace orvanta::engine
