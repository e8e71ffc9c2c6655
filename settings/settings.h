// The user's settings that the tool and orvanta-ruby share: one small text file of "key = value"
// lines. This part reads the text; settings_file.h knows where the file lives.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/error.h"
#include "reading/automatic_readings.h"

namespace orvanta::settings {

// What the file sets. A setting that the file leaves out is empty: each program then keeps its
// own default, and each option of the command line overrides what the file says.
struct Settings {
  // reading-source = contextual | per-run
  std::optional<reading::ReadingSourceKind> readingSource;
  // user-dictionary = PATH (a path relative to the file's folder, or ~/…)
  std::optional<std::filesystem::path> userDictionary;
  // extended-kanji = yes | no
  std::optional<bool> extendedKanji;
  // scope = all | grade-1 … grade-6 | joyo (engine::RubyScope::aboveLevel)
  std::optional<int> scope;
  // first-only = yes | no
  std::optional<bool> firstOnly;
};

// The reading choice that `settings` make of `defaults`: each setting the file holds in place of
// the default.
reading::ReadingChoice readingChoiceOf(const Settings& settings, reading::ReadingChoice defaults);

// One fault of the file: its line (from 1; 0 for the file as a whole) and the reason, in English
// for the command line and in Japanese for the tool's message.
struct SettingsProblem {
  std::size_t line = 0;
  std::string reason;
  std::string reasonJapanese;
};

// A settings file that cannot be used: every fault found in it. The detail has one line per fault,
// "FILE:LINE: reason", as compilers and editors take them.
class SettingsError : public orvanta::Error {
 public:
  SettingsError(std::filesystem::path file, std::vector<SettingsProblem> problems);
  const std::filesystem::path& file() const { return file_; }
  const std::vector<SettingsProblem>& problems() const { return problems_; }

 private:
  std::filesystem::path file_;
  std::vector<SettingsProblem> problems_;
};

// The settings in `text`, the contents of the file `file` (which names it in messages and whose
// folder relative paths start from). UTF-8, with or without a byte-order mark; blank lines and
// lines that start with # are skipped; every other line is "key = value", each key at most once.
// A value may stand in double quotes. Throws SettingsError naming every faulty line.
Settings parseSettings(std::string_view text, const std::filesystem::path& file);

}  // namespace orvanta::settings
