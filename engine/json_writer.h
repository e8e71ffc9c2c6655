// The scan result for programs, as JSON Lines in UTF-8: one object per paragraph (line of the text),
//   {"paragraph":0,"start":0,"runs":[{"start":0,"length":2,"base":"漢字","reading":"かんじ"},
//    {"start":3,"length":1,"base":"読","reading":"よ"}],"text":"漢字を読む"}
// Offsets and lengths count Unicode code points: "start" of a paragraph in the whole text (line
// ends included, a byte-order mark not), "start" of a run in its paragraph's text. A run without a
// reading has "reading":"". With the levels of the kanji, each run also gives the highest level of
// its kanji, "grade": 1 to 6 the grade of elementary school that teaches it, 7 a jōyō kanji of
// secondary school, 8 a kanji outside the jōyō list.
#pragma once

#include <cstdint>
#include <string>

#include "engine/format_writer.h"
#include "engine/ruby_scope.h"

namespace orvanta::engine {

class JsonWriter final : public ParagraphWriter {
 public:
  explicit JsonWriter(ByteSink sink, const KanjiLevels* levels = nullptr);

 private:
  void beginParagraph() override;
  void text(std::u16string_view text) override;
  void ruby(std::u16string_view kanji, std::u16string_view reading) override;
  void endParagraph() override;
  void endDocument() override {}
  void lineEnd(char16_t) override { ++paragraphStart_; }

  ByteSink sink_;
  const KanjiLevels* levels_;
  std::uint64_t paragraph_ = 0;
  std::uint64_t paragraphStart_ = 0;  // code points before the paragraph
  std::uint64_t length_ = 0;          // code points of the paragraph so far
  std::u16string text_;
  bool firstRun_ = true;
};

// `text` as a JSON string, quotes included.
std::string jsonString(std::u16string_view text);

}  // namespace orvanta::engine
