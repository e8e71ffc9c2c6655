// Loading and checking the user dictionary.
#include "reading/user_dictionary.h"

#include <algorithm>
#include <string>

#include "platform/locale/utf.h"
#include "reading/contextual_reading_source.h"
#include "reading/kanji_to_kana.h"

namespace orvanta::reading {
namespace {

bool isReadingKana(char16_t unit) {
  return (unit >= u'\u3041' && unit <= u'\u3096') || unit == u'ー' || unit == u'ゝ' || unit == u'ゞ';
}

bool isSpace(char16_t unit) { return unit == u' ' || unit == u'\t' || unit == u'\u3000'; }

std::u16string katakanaOf(std::u16string_view hiragana) {
  std::u16string out(hiragana);
  for (char16_t& unit : out) {
    if ((unit >= u'\u3041' && unit <= u'\u3096') || unit == u'ゝ' || unit == u'ゞ') unit += 0x60;
  }
  return out;
}

[[noreturn]] void fail(const std::string& name, const std::u16string& text, const std::string& problem) {
  const std::string word = platform::utf16ToUtf8(text);
  throw engine::ReadingTableError("ユーザー辞書「" + name + "」の「" + word + "」を使えません。" + problem,
                                  name + ": " + word + ": " + problem);
}

}  // namespace

std::vector<platform::UserWord> userWordsOf(const engine::TableReadingSource& table,
                                            const std::string& name) {
  std::vector<std::pair<std::u16string, std::u16string>> entries(table.entries().begin(),
                                                                 table.entries().end());
  std::sort(entries.begin(), entries.end());  // the same word is named first on every run
  std::vector<platform::UserWord> words;
  words.reserve(entries.size());
  for (const auto& [text, given] : entries) {
    if (std::any_of(text.begin(), text.end(), isSpace)) fail(name, text, "the text holds a space");
    if (text.size() > platform::MecabAnalyzer::kLongestUserWord) {
      fail(name, text,
           "the text is longer than " + std::to_string(platform::MecabAnalyzer::kLongestUserWord) +
               " characters");
    }
    const std::u16string reading = normalizeReading(given);
    if (reading.empty()) fail(name, text, "the reading is empty");
    if (!std::all_of(reading.begin(), reading.end(), isReadingKana)) {
      fail(name, text, "the reading \"" + platform::utf16ToUtf8(given) + "\" is not kana");
    }
    if (!alignReading(text, reading)) {
      fail(name, text,
           "the reading \"" + platform::utf16ToUtf8(given) + "\" does not fit the kana written in the text");
    }
    words.push_back({text, katakanaOf(reading)});
  }
  return words;
}

std::vector<platform::UserWord> loadUserDictionary(const std::filesystem::path& path,
                                                   const engine::WordNotation& notation) {
  return userWordsOf(engine::TableReadingSource::fromFile(path, notation), path.string());
}

}  // namespace orvanta::reading
