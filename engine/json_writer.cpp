// The scan result as JSON Lines.
#include "engine/json_writer.h"

#include <cstdio>

#include "platform/locale/utf.h"

namespace orvanta::engine {
namespace {

std::uint64_t codePointsIn(std::u16string_view text) {
  std::uint64_t count = 0;
  for (const char16_t unit : text) count += (unit >= 0xDC00 && unit <= 0xDFFF) ? 0 : 1;
  return count;
}

}  // namespace

std::string jsonString(std::u16string_view text) {
  std::string out = "\"";
  for (const char c : platform::utf16ToUtf8(text)) {
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        if (static_cast<unsigned char>(c) < 0x20) {
          char escaped[8];
          std::snprintf(escaped, sizeof escaped, "\\u%04X", static_cast<unsigned>(c));
          out += escaped;
        } else {
          out.push_back(c);
        }
    }
  }
  out += '"';
  return out;
}

JsonWriter::JsonWriter(ByteSink sink, const KanjiLevels* levels) : sink_(std::move(sink)), levels_(levels) {}

// The runs are written as they come and the text after them, so that a paragraph as long as a
// book holds only its text, not its runs as well.
void JsonWriter::beginParagraph() {
  length_ = 0;
  text_.clear();
  firstRun_ = true;
  sink_("{\"paragraph\":" + std::to_string(paragraph_) + ",\"start\":" + std::to_string(paragraphStart_) +
        ",\"runs\":[");
}

void JsonWriter::text(std::u16string_view text) {
  text_.append(text);
  length_ += codePointsIn(text);
}

void JsonWriter::ruby(std::u16string_view kanji, std::u16string_view reading) {
  const std::uint64_t length = codePointsIn(kanji);
  sink_(std::string(firstRun_ ? "" : ",") + "{\"start\":" + std::to_string(length_) + ",\"length\":" +
        std::to_string(length) + ",\"base\":" + jsonString(kanji) + ",\"reading\":" + jsonString(reading) +
        (levels_ != nullptr ? ",\"grade\":" + std::to_string(highestLevel(kanji, *levels_)) : std::string()) +
        "}");
  firstRun_ = false;
  text_.append(kanji);
  length_ += length;
}

void JsonWriter::endParagraph() {
  sink_("],\"text\":" + jsonString(text_) + "}\n");
  ++paragraph_;
  paragraphStart_ += length_;
  text_.clear();
}

}  // namespace orvanta::engine
