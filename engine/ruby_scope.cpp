// The scope of an automatic run's ruby.
#include "engine/ruby_scope.h"

#include <algorithm>

#include "engine/char_class.h"

namespace orvanta::engine {

std::optional<int> scopeLevelNamed(std::string_view name) {
  if (name == "all") return 0;
  if (name == "joyo") return kJoyoLevel;
  if (name.size() == 7 && name.starts_with("grade-") && name[6] >= '1' && name[6] <= '6')
    return name[6] - '0';
  return std::nullopt;
}

std::string scopeLevelName(int aboveLevel) {
  if (aboveLevel <= 0) return "all";
  if (aboveLevel >= kJoyoLevel) return "joyo";
  return "grade-" + std::to_string(aboveLevel);
}

int highestLevel(std::u16string_view base, const KanjiLevels& levels) {
  int highest = 0;
  for (std::size_t i = 0; i < base.size(); ++i) {
    char32_t codePoint = base[i];
    if (codePoint >= 0xD800 && codePoint <= 0xDBFF && i + 1 < base.size() && base[i + 1] >= 0xDC00 &&
        base[i + 1] <= 0xDFFF) {
      codePoint = 0x10000 + ((codePoint - 0xD800u) << 10) + (base[i + 1] - 0xDC00u);
      ++i;
    }
    const bool kanji = codePoint <= 0xFFFF ? classOf(static_cast<char16_t>(codePoint)) == CharClass::Kanji ||
                                                 isExtendedKanji(codePoint)
                                           : isExtendedKanji(codePoint);
    if (kanji) highest = std::max(highest, levels.levelOf(codePoint));
  }
  return highest;
}

ScopedRubyWriter::ScopedRubyWriter(RubyTextWriter& out, const RubyScope& scope, const KanjiLevels* levels,
                                   WordSplitter* splitter)
    : out_(out), scope_(scope), levels_(levels), splitter_(splitter) {}

bool ScopedRubyWriter::needsRuby(std::u16string_view base, std::u16string_view reading) {
  if (scope_.aboveLevel > 0 && (levels_ == nullptr || highestLevel(base, *levels_) <= scope_.aboveLevel)) {
    return false;
  }
  if (!scope_.firstOnly) return true;
  // The same kanji with another reading is another word (今日 こんにち and きょう).
  std::u16string key(base);
  key += u'\t';
  key += reading;
  return seen_.insert(std::move(key)).second;
}

void ScopedRubyWriter::group(std::u16string_view kanji, std::u16string_view reading,
                             std::u16string_view okurigana) {
  // A run none of whose kanji is beyond the scope has no word that is.
  if (scope_.aboveLevel > 0 && (levels_ == nullptr || highestLevel(kanji, *levels_) <= scope_.aboveLevel)) {
    out_.plain(std::u16string(kanji) + std::u16string(okurigana));
    return;
  }
  std::vector<RunWord> words;
  if (splitter_ != nullptr) words = splitter_->words(kanji, reading);
  std::size_t total = 0;
  std::u16string readings;
  for (const RunWord& word : words) {
    total += word.length;
    readings += word.reading;
  }
  if (words.empty() || total != kanji.size() || readings != reading) {
    words.assign(1, RunWord{kanji.size(), std::u16string(reading)});
  }
  std::size_t at = 0;
  for (std::size_t i = 0; i < words.size(); ++i) {
    const std::u16string_view base = kanji.substr(at, words[i].length);
    at += words[i].length;
    const std::u16string_view after = i + 1 == words.size() ? okurigana : std::u16string_view();
    if (needsRuby(base, words[i].reading)) {
      out_.group(base, words[i].reading, after);
    } else {
      out_.plain(std::u16string(base) + std::u16string(after));
    }
  }
}

}  // namespace orvanta::engine
