// The paragraphs of a scan result.
#include "engine/format_writer.h"

namespace orvanta::engine {

void ParagraphWriter::open() {
  if (inParagraph_) return;
  inParagraph_ = true;
  beginParagraph();
}

void ParagraphWriter::plain(std::u16string_view chunk) {
  while (!chunk.empty()) {
    const std::size_t endAt = chunk.find_first_of(u"\r\n");
    if (endAt != 0) {
      open();
      text(chunk.substr(0, endAt == std::u16string_view::npos ? chunk.size() : endAt));
      afterCarriageReturn_ = false;
      if (endAt == std::u16string_view::npos) return;
    }
    // CR LF is one line end, even when the scan hands the two on in separate calls.
    const char16_t end = chunk[endAt];
    if (end == u'\n' && afterCarriageReturn_) {
      afterCarriageReturn_ = false;
    } else {
      open();
      inParagraph_ = false;
      endParagraph();
      afterCarriageReturn_ = end == u'\r';
    }
    lineEnd(end);
    chunk.remove_prefix(endAt + 1);
  }
}

void ParagraphWriter::group(std::u16string_view kanji, std::u16string_view reading,
                            std::u16string_view okurigana) {
  open();
  afterCarriageReturn_ = false;
  ruby(kanji, reading);
  if (!okurigana.empty()) text(okurigana);
}

void ParagraphWriter::finish() {
  if (inParagraph_) {
    inParagraph_ = false;
    endParagraph();
  }
  endDocument();
}

}  // namespace orvanta::engine
