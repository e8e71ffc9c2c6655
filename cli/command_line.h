// The command line of orvanta-ruby: its options, their checks and its help text.
#pragma once

#include <optional>
#include <string>

#include "engine/output_format.h"
#include "reading/automatic_readings.h"

namespace orvanta::cli {

// What the command line says. The reading options left empty take the settings file's value, and
// then the command's default.
struct Options {
  std::string input = "-";
  std::optional<std::string> output;
  std::optional<std::string> readings;
  std::optional<std::string> userDictionary;
  bool noUserDictionary = false;
  std::optional<reading::ReadingSourceKind> readingSource;  // --contextual, --per-run
  std::optional<bool> extendedKanji;                        // --extended-kanji, --no-extended-kanji
  std::optional<int> scope;                                 // --scope NAME (engine::RubyScope::aboveLevel)
  std::optional<bool> firstOnly;                            // --first-only, --no-first-only
  std::optional<std::string> settingsFile;
  bool noSettings = false;
  engine::OutputFormat format = engine::OutputFormat::Tagged;
  bool standalone = false;
  bool quiet = false;
  // --help or --version was given: it is answered, and nothing else on the line counts.
  bool help = false;
  bool version = false;
};

// A command line that cannot be run: the message says what is wrong.
struct UsageError {
  std::string message;
};

// The options of argv[1..argc); throws UsageError, unless --help or --version was given.
Options parseOptions(int argc, char** argv);

extern const char* const kUsage;

}  // namespace orvanta::cli
