// Readings in parentheses after their kanji, in UTF-8 (漢字(かんじ)), for proofreading the readings in
// a plain editor. Nothing is escaped: the text is for reading, not for a program.
#pragma once

#include <string>

#include "engine/format_writer.h"

namespace orvanta::engine {

class PlainTextWriter final : public FormatWriter {
 public:
  explicit PlainTextWriter(ByteSink sink);
  void plain(std::u16string_view text) override;
  void group(std::u16string_view kanji, std::u16string_view reading, std::u16string_view okurigana) override;
  void finish() override;

 private:
  void flushIfLarge();
  ByteSink sink_;
  std::u16string out_;
};

}  // namespace orvanta::engine
