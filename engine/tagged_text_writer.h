// The tagged-text document as a file: the exchange file in code page 932 (the default), or the
// application's Unicode tagged text, where no character needs a character tag.
#pragma once

#include <string>

#include "engine/format_writer.h"

namespace orvanta::engine {

enum class TaggedTextEncoding {
  Cp932,   // "<SJIS-WIN>", byte for byte the exchange file of the automatic run
  Utf16Le  // "<UNICODE-WIN>", UTF-16 little-endian after the byte-order mark FF FE
};

class TaggedTextWriter final : public FormatWriter {
 public:
  TaggedTextWriter(ByteSink sink, TaggedTextEncoding encoding);
  void plain(std::u16string_view text) override;
  void group(std::u16string_view kanji, std::u16string_view reading, std::u16string_view okurigana) override;
  void finish() override;

 private:
  void flushIfLarge();
  void flush();

  ByteSink sink_;
  TaggedTextEncoding encoding_;
  std::u16string myTag_Buff_;  // the part of the document not yet encoded
};

}  // namespace orvanta::engine
