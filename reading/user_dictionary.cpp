// Loading and checking the user dictionary.
#include "reading/user_dictionary.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/ime/reading_adjustments.h"
#include "platform/locale/utf.h"
#include "reading/contextual_reading_source.h"
#include "reading/kanji_to_kana.h"

namespace orvanta::reading {
namespace {

// Hiragana ぁ to ゖ, the long-vowel mark and the two hiragana iteration marks; after
// normalizeReading, a reading that holds any other unit is refused.
bool isReadingKana(char16_t unit) {
  return (unit >= u'\u3041' && unit <= u'\u3096') || unit == u'ー' || unit == u'ゝ' || unit == u'ゞ';
}

bool isSpace(char16_t unit) { return unit == u' ' || unit == u'\t' || unit == u'\u3000'; }

// Adds 0x60 to each hiragana unit and iteration mark to reach its katakana, e.g. ゝ to ヽ; the
// long-vowel mark ー is left alone, as both scripts use it.
std::u16string katakanaOf(std::u16string_view hiragana) {
  std::u16string out(hiragana);
  for (char16_t& unit : out) {
    if ((unit >= u'\u3041' && unit <= u'\u3096') || unit == u'ゝ' || unit == u'ゞ') unit += 0x60;
  }
  return out;
}

// Throws with a Japanese message and an English detail of the form "name: word: problem"; being
// noreturn, it lets each check below stand without an else.
[[noreturn]] void fail(const std::string& name, const std::u16string& text, const std::string& problem) {
  const std::string word = platform::utf16ToUtf8(text);
  throw engine::ReadingTableError("ユーザー辞書「" + name + "」の「" + word + "」を使えません。" + problem,
                                  name + ": " + word + ": " + problem);
}

}  // namespace

std::vector<platform::UserWord> userWordsOf(const engine::TableReadingSource& table,
                                            const std::string& name) {
  // The table's entries are copied into a vector of pairs so that they can be sorted by text and
  // then by reading.
  std::vector<std::pair<std::u16string, std::u16string>> entries(table.entries().begin(),
                                                                 table.entries().end());
  std::sort(entries.begin(), entries.end());  // the same word is named first on every run
  std::vector<platform::UserWord> words;
  words.reserve(entries.size());
  for (const auto& [text, given] : entries) {
    if (std::any_of(text.begin(), text.end(), isSpace)) fail(name, text, "the text holds a space");
    // The limit counts UTF-16 units, so a kanji of plane 2 counts as two.
    if (text.size() > platform::MecabAnalyzer::kLongestUserWord) {
      fail(name, text,
           "the text is longer than " + std::to_string(platform::MecabAnalyzer::kLongestUserWord) +
               " characters");
    }
    // Checks run on the normalized reading, but the messages quote the reading as the user gave
    // it.
    const std::u16string reading = normalizeReading(given);
    if (reading.empty()) fail(name, text, "the reading is empty");
    if (!std::all_of(reading.begin(), reading.end(), isReadingKana)) {
      fail(name, text, "the reading \"" + platform::utf16ToUtf8(given) + "\" is not kana");
    }
    if (!alignReading(text, reading)) {
      fail(name, text,
           "the reading \"" + platform::utf16ToUtf8(given) + "\" does not fit the kana written in the text");
    }
    // The reading is stored as katakana, while the check above was made on the hiragana form.
    words.push_back({text, katakanaOf(reading)});
  }
  return words;
}

UserDictionary readUserDictionary(std::string_view contents, const std::string& name,
                                  const engine::WordNotation& notation) {
  UserDictionary dictionary;
  // The rules are taken out line by line; the words, with a blank line where each rule stood, are
  // read as a table is, so that its messages name the lines of the file.
  std::string words;
  words.reserve(contents.size());
  std::size_t lineNumber = 0;
  // A file that ends with a newline ends the loop there, with no empty last line; start passes
  // contents.size() after the last line.
  for (std::size_t start = 0; start < contents.size();) {
    std::size_t end = contents.find('\n', start);
    if (end == std::string_view::npos) end = contents.size();
    std::string_view line = contents.substr(start, end - start);
    start = end + 1;
    ++lineNumber;
    // Only the first line may carry a UTF-8 byte-order mark, and it is dropped before the rule
    // test.
    if (lineNumber == 1 && line.substr(0, 3) == "\xEF\xBB\xBF") line.remove_prefix(3);
    std::string_view text = line;
    if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
    // Blank lines, # lines and lines that are not rules go to the table text with their \r kept,
    // for the table reader to judge.
    if (text.empty() || text.front() == '#' || !platform::ReadingRules::isRule(text)) {
      words.append(line);
      words.push_back('\n');
      continue;
    }
    // A blank line takes each rule's place, so line N of the table text is line N of the file and
    // the table's messages name the right line.
    words.push_back('\n');
    const std::string where = "line " + std::to_string(lineNumber);
    const auto decoded = platform::utf8ToUtf16(text);
    try {
      // Invalid UTF-8 is thrown as a ReadingRuleError so that the catch below gives it the same
      // line-numbered message as a rule that cannot be read.
      if (decoded.errorOffset) throw platform::ReadingRuleError("invalid UTF-8");
      dictionary.rules.add(decoded.text);
    } catch (const platform::ReadingRuleError& error) {
      throw engine::ReadingTableError("ユーザー辞書「" + name + "」の" + std::to_string(lineNumber) +
                                          "行目の規則を使えません。" + error.what(),
                                      name + ": " + where + ": " + error.what());
    }
  }
  // The table is read only after every rule has been taken, so a bad rule is reported before any
  // bad word.
  const engine::TableReadingSource table = engine::TableReadingSource::fromUtf8(words, name, notation);
  dictionary.words = userWordsOf(table, name);
  dictionary.notices = table.notices();
  return dictionary;
}

UserDictionary loadUserDictionary(const std::filesystem::path& path, const engine::WordNotation& notation) {
  const std::string name = path.string();
  std::error_code ec;
  // With an error_code, is_directory does not throw; if the status cannot be had it gives false,
  // and the open below reports the problem.
  if (std::filesystem::is_directory(path, ec)) {
    throw engine::ReadingTableError("ユーザー辞書「" + name + "」を読み込めませんでした。",
                                    name + ": it is a directory");
  }
  std::ifstream file(path, std::ios::binary);
  // errno is kept right after the open, before later calls can change it.
  const int openError = file ? 0 : errno;
  std::ostringstream contents;
  if (file) {
    // errno is cleared so that a read failure that sets no errno gives no strerror text (error ==
    // 0 below).
    errno = 0;
    contents << file.rdbuf();
  }
  if (!file || file.bad()) {
    const int error = file ? errno : openError;
    throw engine::ReadingTableError(
        "ユーザー辞書「" + name + "」を読み込めませんでした。",
        name + ": cannot " + (file ? "read" : "open") + " the file" +
            (error == 0 ? std::string() : " (" + std::string(std::strerror(error)) + ")"));
  }
  return readUserDictionary(contents.str(), name, notation);
}

void useUserDictionary(UserDictionary dictionary) {
  // The words go to the shared analyzer and the rules to the platform's rule set; the dictionary
  // is taken by value so that both can be moved out.
  platform::MecabAnalyzer::shared().setUserWords(std::move(dictionary.words));
  platform::setUserReadingRules(std::move(dictionary.rules));
}

}  // namespace orvanta::reading
