// The tagged-text document encoded a part at a time.
#include "engine/tagged_text_writer.h"

#include "engine/tag_text.h"

namespace orvanta::engine {
namespace {

// The document is encoded in parts of about this many units; a part always ends between two
// events of the scan, so never inside a surrogate pair, and the bytes are those of one encoding
// of the whole document.
constexpr std::size_t kPartUnits = 1 << 16;

}  // namespace

TaggedTextWriter::TaggedTextWriter(ByteSink sink, TaggedTextEncoding encoding)
    : sink_(std::move(sink)), encoding_(encoding) {
  if (encoding_ == TaggedTextEncoding::Utf16Le) {
    sink_("\xFF\xFE");
    myTag_Buff_.assign(kUnicodeHeaderTag);
    myTag_Buff_.append(myParaTag);
  } else {
    startTagText(myTag_Buff_);
  }
}

void TaggedTextWriter::plain(std::u16string_view text) {
  appendTagTextBody(myTag_Buff_, text);
  flushIfLarge();
}

void TaggedTextWriter::group(std::u16string_view kanji, std::u16string_view reading,
                             std::u16string_view okurigana) {
  appendRubyGroup(myTag_Buff_, kanji, reading);
  appendTagTextBody(myTag_Buff_, okurigana);
  flushIfLarge();
}

void TaggedTextWriter::finish() { flush(); }

void TaggedTextWriter::flushIfLarge() {
  if (myTag_Buff_.size() >= kPartUnits) flush();
}

void TaggedTextWriter::flush() {
  if (myTag_Buff_.empty()) return;
  sink_(encoding_ == TaggedTextEncoding::Cp932 ? encodeTagText(myTag_Buff_)
                                               : encodeUnicodeTagText(myTag_Buff_));
  myTag_Buff_.clear();
}

}  // namespace orvanta::engine
