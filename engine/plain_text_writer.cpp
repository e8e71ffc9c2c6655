// Readings in parentheses.
#include "engine/plain_text_writer.h"

#include "platform/locale/utf.h"

namespace orvanta::engine {

PlainTextWriter::PlainTextWriter(ByteSink sink) : sink_(std::move(sink)) {}

void PlainTextWriter::plain(std::u16string_view text) {
  out_.append(text);
  flushIfLarge();
}

void PlainTextWriter::group(std::u16string_view kanji, std::u16string_view reading,
                            std::u16string_view okurigana) {
  out_.append(kanji);
  if (!reading.empty()) {
    out_ += u'(';
    out_.append(reading);
    out_ += u')';
  }
  out_.append(okurigana);
  flushIfLarge();
}

void PlainTextWriter::finish() {
  if (!out_.empty()) sink_(platform::utf16ToUtf8(out_));
  out_.clear();
}

// Parts end between two events of the scan, so never inside a surrogate pair.
void PlainTextWriter::flushIfLarge() {
  if (out_.size() >= (1 << 16)) finish();
}

}  // namespace orvanta::engine
