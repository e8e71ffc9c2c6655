// The user dictionary of names and terms (--user-dictionary): UTF-8 lines text<TAB>reading, each a
// word that enters the analysis with the user's reading and competes with the dictionary's words,
// and lines word<TAB>reading before<TAB>reading after<TAB>conditions, each a word rule of the form
// of platform/ime/reading_rules.txt, tried after the program's own rules.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "engine/table_reading_source.h"
#include "platform/ime/mecab_analyzer.h"
#include "platform/ime/reading_rules.h"

namespace orvanta::reading {

// The words of a table, checked: a text without spaces, of at most kLongestUserWord units; a
// reading of kana (hiragana, katakana or half-width katakana, given back as katakana) that fits the
// kana written in the text (東海林さん must read …さん). A word that fails is a ReadingTableError naming
// `name` and the word.
std::vector<platform::UserWord> userWordsOf(const engine::TableReadingSource& table, const std::string& name);

struct UserDictionary {
  std::vector<platform::UserWord> words;
  platform::ReadingRules rules;
  // What the reader should know: each word given again on a later line (TableReadingSource).
  std::vector<std::string> notices;
};

// Reads and checks a user dictionary's contents (UTF-8); `name` names it in errors. Its words are
// checked as userWordsOf checks them, and hold none of `notation`'s characters; a line that is
// not a word, or a rule that cannot be read, is a ReadingTableError naming the line.
UserDictionary readUserDictionary(std::string_view contents, const std::string& name,
                                  const engine::WordNotation& notation = {});

// The same from a file.
UserDictionary loadUserDictionary(const std::filesystem::path& path,
                                  const engine::WordNotation& notation = {});

// The analysis of this process reads with the dictionary's words and rules from now on.
void useUserDictionary(UserDictionary dictionary);

}  // namespace orvanta::reading
