// The tagged-text document: start, escaping and encoding.
#include "engine/tag_text.h"

#include <cstdint>
#include <cstdio>

#include "platform/locale/cp932.h"

namespace orvanta::engine {

void startTagText(std::u16string& myTag_Buff) {
  myTag_Buff.assign(myHeaderTag);
  myTag_Buff.append(myParaTag);
}

void appendTagTextBody(std::u16string& myTag_Buff, std::u16string_view text) {
  for (char16_t unit : text) {
    if (unit == u'<' || unit == u'>' || unit == u'\\') myTag_Buff.push_back(u'\\');
    myTag_Buff.push_back(unit);
  }
}

void appendRubyGroup(std::u16string& myTag_Buff, std::u16string_view kanji, std::u16string_view reading) {
  myTag_Buff.append(myRubyOpenTag);
  appendTagTextBody(myTag_Buff, reading);
  myTag_Buff.append(myRubyMidTag);
  appendTagTextBody(myTag_Buff, kanji);
  myTag_Buff.append(myRubyCloseTag);
}

std::string encodeUnicodeTagText(std::u16string_view myTag_Buff) {
  std::string out;
  out.reserve(myTag_Buff.size() * 2);
  for (const char16_t unit : myTag_Buff) {
    out.push_back(static_cast<char>(unit & 0xFF));
    out.push_back(static_cast<char>(unit >> 8));
  }
  return out;
}

std::string encodeTagText(std::u16string_view myTag_Buff) {
  std::string out;
  out.reserve(myTag_Buff.size() * 2);
  for (std::size_t i = 0; i < myTag_Buff.size(); ++i) {
    i += platform::appendCp932Prefix(out, myTag_Buff.substr(i));
    if (i == myTag_Buff.size()) break;
    const char16_t unit = myTag_Buff[i];
    std::uint32_t codePoint = unit;
    if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < myTag_Buff.size() && myTag_Buff[i + 1] >= 0xDC00 &&
        myTag_Buff[i + 1] <= 0xDFFF) {
      codePoint = 0x10000 + ((unit - 0xD800u) << 10) + (myTag_Buff[i + 1] - 0xDC00u);
      ++i;
    }
    char tag[16];
    std::snprintf(tag, sizeof tag, "<0x%04X>", static_cast<unsigned>(codePoint));
    out.append(tag);
  }
  return out;
}

}  // namespace orvanta::engine
