// The user dictionary of names and terms (--user-dictionary): UTF-8 lines text<TAB>reading, each a
// word that enters the analysis with the user's reading and competes with the dictionary's words.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "engine/table_reading_source.h"
#include "platform/ime/mecab_analyzer.h"

namespace orvanta::reading {

// The words of a table, checked: a text without spaces, of at most kLongestUserWord units; a
// reading of kana (hiragana, katakana or half-width katakana, given back as katakana) that fits the
// kana written in the text (東海林さん must read …さん). A word that fails is a ReadingTableError naming
// `name` and the word.
std::vector<platform::UserWord> userWordsOf(const engine::TableReadingSource& table, const std::string& name);

// Reads and checks the file; its texts hold none of `notation`'s characters (TableReadingSource).
std::vector<platform::UserWord> loadUserDictionary(const std::filesystem::path& path,
                                                   const engine::WordNotation& notation = {});

}  // namespace orvanta::reading
