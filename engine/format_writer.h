// An output format of the scan result: a writer that turns it into the bytes of one file format and
// hands them on as it goes, so that no format holds the whole document.
#pragma once

#include <functional>
#include <string_view>

#include "engine/ruby_text_writer.h"

namespace orvanta::engine {

// Where a format writer puts its bytes, in order.
using ByteSink = std::function<void(std::string_view bytes)>;

class FormatWriter : public RubyTextWriter {
 public:
  // Writes what is still held and the end of the document; the output is complete only then.
  virtual void finish() = 0;
};

// A writer for the formats that are made of paragraphs: every line of the text (ended by LF, CR LF
// or CR) is one paragraph. It splits what the scan hands on at the line ends, which belong to no
// paragraph.
class ParagraphWriter : public FormatWriter {
 public:
  void plain(std::u16string_view text) final;
  void group(std::u16string_view kanji, std::u16string_view reading, std::u16string_view okurigana) final;
  void finish() final;

 protected:
  // Text of the current paragraph; the first call of a paragraph comes after beginParagraph.
  virtual void beginParagraph() = 0;
  virtual void text(std::u16string_view text) = 0;
  virtual void ruby(std::u16string_view kanji, std::u16string_view reading) = 0;
  virtual void endParagraph() = 0;
  // Each line-end character (CR or LF), after the paragraph it ends.
  virtual void lineEnd(char16_t) {}
  // After the last paragraph.
  virtual void endDocument() = 0;

 private:
  void open();
  bool inParagraph_ = false;
  bool afterCarriageReturn_ = false;
};

}  // namespace orvanta::engine
