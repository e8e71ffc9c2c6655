// The automatic ruby scanner.
#include "engine/scanner.h"

#include <optional>

#include "engine/char_class.h"
#include "engine/tag_text.h"

namespace orvanta::engine {
namespace {

bool isHighSurrogate(char16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool isLowSurrogate(char16_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

// Passes characters on to the writer in runs rather than one by one, and never splits a surrogate
// pair between two calls. Held characters are bounded, so a long text without kanji is not held
// whole.
class PlainRuns {
 public:
  explicit PlainRuns(RubyTextWriter& out) : out_(out) {}
  void append(std::u16string_view text) {
    held_.append(text);
    if (held_.size() >= kMaxHeld && !isHighSurrogate(held_.back())) flush();
  }
  void flush() {
    if (held_.empty()) return;
    out_.plain(held_);
    held_.clear();
  }

 private:
  static constexpr std::size_t kMaxHeld = 4096;
  RubyTextWriter& out_;
  std::u16string held_;
};

// The reading of the kanji run with its okurigana, cut by the okurigana's count.
std::u16string readingWithOkurigana(const std::u16string& myK_Buff, const std::u16string& myH_Buff,
                                    ReadingSource& source) {
  std::u16string reading = source.reading(myK_Buff + myH_Buff);
  // The okurigana are cut off the reading by their count alone, without comparing the characters:
  // the reading of the whole word is taken to end in the okurigana as written.
  if (!myH_Buff.empty() && reading.size() > myH_Buff.size()) reading.resize(reading.size() - myH_Buff.size());
  return reading;
}

class Scan {
 public:
  Scan(ReadingSource& source, RubyTextWriter& out) : source_(source), out_(out), plain_(out) {}

  void KH_GH_Flush() {
    const std::u16string reading = readingWithOkurigana(myK_Buff, myH_Buff, source_);
    plain_.flush();
    out_.group(myK_Buff, reading, myH_Buff);
    myK_Buff.clear();
    myH_Buff.clear();
  }
  void K_GH_Flush() {
    const std::u16string reading = source_.reading(myK_Buff);
    plain_.flush();
    out_.group(myK_Buff, reading, {});
    myK_Buff.clear();
  }

  void kanji(std::u16string_view myChar) {
    if (!myK_Buff.empty() && !myH_Buff.empty()) KH_GH_Flush();
    myK_Buff.append(myChar);
  }
  void hiragana(std::u16string_view myChar) {
    myH_Buff.append(myChar);
    if (myK_Buff.empty()) {
      plain_.append(myH_Buff);
      myH_Buff.clear();
    }
  }
  void other(std::u16string_view myChar) {
    if (!myK_Buff.empty() && !myH_Buff.empty()) KH_GH_Flush();
    if (!myK_Buff.empty()) K_GH_Flush();
    if (!myH_Buff.empty()) {
      plain_.append(myH_Buff);
      myH_Buff.clear();
    }
    plain_.append(myChar);
  }
  void end() {
    if (!myK_Buff.empty() && !myH_Buff.empty()) {
      KH_GH_Flush();
    } else if (!myK_Buff.empty()) {
      K_GH_Flush();
    } else if (!myH_Buff.empty()) {
      plain_.append(myH_Buff);
      myH_Buff.clear();
    }
    plain_.flush();
  }

  // A run of kanji may be continued: kanji are pending and no okurigana after them.
  bool runOpen() const { return !myK_Buff.empty() && myH_Buff.empty(); }
  // The last unit of the pending kanji run.
  char16_t lastKanji() const { return myK_Buff.back(); }

 private:
  ReadingSource& source_;
  RubyTextWriter& out_;
  PlainRuns plain_;
  std::u16string myK_Buff;
  std::u16string myH_Buff;
};

// The document appended to a tagged-text buffer.
class TagTextAppender final : public RubyTextWriter {
 public:
  explicit TagTextAppender(std::u16string& myTag_Buff) : myTag_Buff_(myTag_Buff) {}
  void plain(std::u16string_view text) override { appendTagTextBody(myTag_Buff_, text); }
  void group(std::u16string_view kanji, std::u16string_view reading, std::u16string_view okurigana) override {
    appendRubyGroup(myTag_Buff_, kanji, reading);
    appendTagTextBody(myTag_Buff_, okurigana);
  }

 private:
  std::u16string& myTag_Buff_;
};

}  // namespace

void KH_GH_Flush(std::u16string& myK_Buff, std::u16string& myH_Buff, ReadingSource& source,
                 std::u16string& myTag_Buff) {
  const std::u16string reading = readingWithOkurigana(myK_Buff, myH_Buff, source);
  appendRubyGroup(myTag_Buff, myK_Buff, reading);
  appendTagTextBody(myTag_Buff, myH_Buff);
  myK_Buff.clear();
  myH_Buff.clear();
}

void K_GH_Flush(std::u16string& myK_Buff, ReadingSource& source, std::u16string& myTag_Buff) {
  const std::u16string reading = source.reading(myK_Buff);
  appendRubyGroup(myTag_Buff, myK_Buff, reading);
  myK_Buff.clear();
}

void scanText(std::u16string_view text, ReadingSource& source, ScanProgress& progress, RubyTextWriter& writer,
              const ScanOptions& options) {
  std::optional<ScopedRubyWriter> scoped;
  if (!options.scope.everyRun()) scoped.emplace(writer, options.scope, options.levels, options.words);
  RubyTextWriter& out = scoped ? static_cast<RubyTextWriter&>(*scoped) : writer;
  Scan scan(source, out);
  const auto total = static_cast<std::int64_t>(text.size());
  progress.setTotal(total);
  for (std::int64_t i = 1; i <= total; ++i) {
    progress.setPosition(i);
    const auto at = static_cast<std::size_t>(i - 1);
    const char16_t unit = text[at];
    if (options.extendedKanji) {
      // Code points, not units: an ideograph of plane 2 and a variation selector are pairs.
      std::size_t length = 1;
      char32_t codePoint = unit;
      if (isHighSurrogate(unit) && at + 1 < text.size() && isLowSurrogate(text[at + 1])) {
        codePoint = 0x10000 + ((unit - 0xD800u) << 10) + (text[at + 1] - 0xDC00u);
        length = 2;
        progress.setPosition(++i);
      }
      const std::u16string_view myChar = text.substr(at, length);
      const CharClass charClass = length == 1 ? classOf(unit) : CharClass::Other;
      const bool continues = continuesKanjiRun(codePoint) && scan.runOpen() &&
                             (codePoint != U'〇' || continuesNumber(scan.lastKanji()));
      if (charClass == CharClass::Kanji || isExtendedKanji(codePoint) || continues) {
        scan.kanji(myChar);
      } else if (charClass == CharClass::Hiragana) {
        scan.hiragana(myChar);
      } else {
        scan.other(myChar);
      }
      continue;
    }
    const std::u16string_view myChar = text.substr(at, 1);
    switch (classOf(unit)) {
      case CharClass::Kanji:
        scan.kanji(myChar);
        break;
      case CharClass::Hiragana:
        scan.hiragana(myChar);
        break;
      case CharClass::Other:
        scan.other(myChar);
        break;
    }
  }
  scan.end();
}

void scanText(std::u16string_view text, ReadingSource& source, ScanProgress& progress,
              std::u16string& myTag_Buff, const ScanOptions& options) {
  myTag_Buff.reserve(myTag_Buff.size() + text.size() * 2);
  TagTextAppender appender(myTag_Buff);
  scanText(text, source, progress, appender, options);
}

}  // namespace orvanta::engine
