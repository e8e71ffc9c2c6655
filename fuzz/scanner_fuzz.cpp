// The scanner over arbitrary UTF-16 text and readings that hold markup characters: every
// character of the input reaches the document in order (strip the tags, undo the escapes, and the
// input comes back), progress runs once over every position, and the exchange-file bytes decode.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/output_format.h"
#include "engine/scanner.h"
#include "engine/tag_text.h"
#include "fuzz/fuzz_check.h"
#include "platform/locale/cp932.h"
#include "platform/locale/utf.h"

namespace {

using namespace orvanta;

// Readings chosen by a seed byte: none, the text asked for, markup around it, or a kana string
// shorter or longer than the okurigana that is cut from it.
class ArbitraryReadings final : public engine::ReadingSource {
 public:
  explicit ArbitraryReadings(std::uint8_t seed) : seed_(seed) {}
  std::u16string reading(std::u16string_view text) override {
    switch ((seed_ + asked_++) % 5) {
      case 0:
        return {};
      case 1:
        return std::u16string(text);
      case 2:
        return u"<\\" + std::u16string(text) + u">";
      case 3:
        return u"か";
      default:
        return std::u16string(text.size() * 2, u'よ');
    }
  }

 private:
  std::uint8_t seed_;
  unsigned asked_ = 0;
};

// Levels and words chosen by the seed byte: every level from none to beyond the jōyō list, and
// splits of a run that fit it, that fall short of it or that overrun it.
class ArbitraryLevels final : public engine::KanjiLevels {
 public:
  explicit ArbitraryLevels(std::uint8_t seed) : seed_(seed) {}
  int levelOf(char32_t kanji) const override { return static_cast<int>((kanji + seed_) % 9); }

 private:
  std::uint8_t seed_;
};

class ArbitraryWords final : public engine::WordSplitter {
 public:
  explicit ArbitraryWords(std::uint8_t seed) : seed_(seed) {}
  std::vector<engine::RunWord> words(std::u16string_view run, std::u16string_view reading) override {
    const std::size_t cut = (seed_ + asked_++) % (run.size() + 2);
    const std::size_t readingCut = std::min(cut, reading.size());
    return {{cut, std::u16string(reading.substr(0, readingCut))},
            {run.size() - std::min(cut, run.size()), std::u16string(reading.substr(readingCut))}};
  }

 private:
  std::uint8_t seed_;
  unsigned asked_ = 0;
};

class CheckedProgress final : public engine::ScanProgress {
 public:
  void setTotal(std::int64_t total) override {
    ORVANTA_FUZZ_CHECK(total_ < 0 && total >= 0);
    total_ = total;
  }
  void setPosition(std::int64_t position) override {
    ORVANTA_FUZZ_CHECK(position == last_ + 1 && position <= total_);
    last_ = position;
  }
  std::int64_t total_ = -1;
  std::int64_t last_ = 0;
};

// The text of a tagged-text body: tags (with the readings inside them) dropped, escapes undone.
std::u16string textOf(std::u16string_view body) {
  std::u16string text;
  bool inTag = false;
  for (std::size_t i = 0; i < body.size(); ++i) {
    char16_t unit = body[i];
    if (unit == u'\\') {
      ORVANTA_FUZZ_CHECK(i + 1 < body.size());
      unit = body[++i];
      ORVANTA_FUZZ_CHECK(unit == u'<' || unit == u'>' || unit == u'\\');
      if (!inTag) text.push_back(unit);
    } else if (unit == u'<') {
      ORVANTA_FUZZ_CHECK(!inTag);
      inTag = true;
    } else if (unit == u'>') {
      ORVANTA_FUZZ_CHECK(inTag);
      inTag = false;
    } else if (!inTag) {
      text.push_back(unit);
    }
  }
  ORVANTA_FUZZ_CHECK(!inTag);
  return text;
}

}  // namespace

// Input: a seed byte for the readings, then the text as UTF-16LE units.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  std::u16string text((size - 1) / 2, u'\0');
  for (std::size_t i = 0; i < text.size(); ++i) {
    text[i] = static_cast<char16_t>(data[1 + 2 * i] | data[2 + 2 * i] << 8);
  }

  ArbitraryReadings readings(data[0]);
  CheckedProgress progress;
  std::u16string myTag_Buff;
  engine::startTagText(myTag_Buff);
  const std::u16string start = myTag_Buff;
  engine::scanText(text, readings, progress, myTag_Buff);

  ORVANTA_FUZZ_CHECK(progress.total_ == static_cast<std::int64_t>(text.size()));
  ORVANTA_FUZZ_CHECK(progress.last_ == progress.total_);
  ORVANTA_FUZZ_CHECK(myTag_Buff.compare(0, start.size(), start) == 0);
  ORVANTA_FUZZ_CHECK(textOf(std::u16string_view(myTag_Buff).substr(start.size())) == text);

  const std::string bytes = engine::encodeTagText(myTag_Buff);
  ORVANTA_FUZZ_CHECK(!platform::fromCp932Strict(bytes).errorOffset);

  // Every output format over the same text, with the default classes and the extended ones: the
  // tagged format is the exchange file byte for byte, and the UTF-8 formats are valid UTF-8.
  for (const bool extendedKanji : {false, true}) {
    engine::ScanOptions options;
    options.extendedKanji = extendedKanji;
    for (std::size_t f = 0; f < std::size(engine::kOutputFormatNames); ++f) {
      const auto format = *engine::outputFormatNamed(engine::kOutputFormatNames[f]);
      std::string out;
      auto writer = engine::makeFormatWriter(format, [&out](std::string_view piece) { out.append(piece); });
      ArbitraryReadings again(data[0]);
      CheckedProgress formatProgress;
      engine::scanText(text, again, formatProgress, *writer, options);
      writer->finish();
      ORVANTA_FUZZ_CHECK(formatProgress.last_ == static_cast<std::int64_t>(text.size()));
      if (format == engine::OutputFormat::Tagged && !extendedKanji) ORVANTA_FUZZ_CHECK(out == bytes);
      if (!engine::isTaggedText(format)) ORVANTA_FUZZ_CHECK(!platform::utf8ToUtf16(out).errorOffset);
    }
  }

  // With every scope, each word keeps its ruby or passes as plain text: no character is lost,
  // added or moved, whatever the words and levels.
  ArbitraryLevels levels(data[0]);
  for (const int aboveLevel : {0, 3, engine::kJoyoLevel}) {
    ArbitraryWords words(data[0]);
    engine::ScanOptions options;
    options.scope = {aboveLevel, (data[0] & 1) != 0 || aboveLevel == 0};
    options.levels = &levels;
    options.words = &words;
    ArbitraryReadings again(data[0]);
    CheckedProgress scopedProgress;
    std::u16string scoped;
    engine::startTagText(scoped);
    engine::scanText(text, again, scopedProgress, scoped, options);
    ORVANTA_FUZZ_CHECK(textOf(std::u16string_view(scoped).substr(start.size())) == text);
  }
  return 0;
}
