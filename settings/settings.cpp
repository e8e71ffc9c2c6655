// Reading the settings file's text: a table of keys, each with the reader of its value, so that a
// new setting is one more row.
#include "settings/settings.h"

#include <algorithm>
#include <cctype>
#include <map>

#include "engine/ruby_scope.h"
#include "platform/files/files.h"
#include "platform/locale/utf.h"

namespace orvanta::settings {
namespace {

// Where a value is read: the file's folder for relative paths.
struct Context {
  std::filesystem::path folder;
};

// The reason a value is refused, in English and Japanese; nothing when it is taken.
struct Refusal {
  std::string reason;
  std::string reasonJapanese;
};
using ValueReader = std::optional<Refusal> (*)(std::string_view value, const Context& context,
                                               Settings& settings);

// tolower works on unsigned char values, so bytes of UTF-8 above 0x7F reach it as non-negative
// numbers and stay as they are.
std::string lowered(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// Case is ignored: "Yes", "ON" and "false" are all read.
std::optional<bool> booleanOf(std::string_view value) {
  const std::string word = lowered(value);
  if (word == "yes" || word == "true" || word == "on") return true;
  if (word == "no" || word == "false" || word == "off") return false;
  return std::nullopt;
}

std::optional<Refusal> readReadingSource(std::string_view value, const Context&, Settings& settings) {
  const std::string word = lowered(value);
  if (word == "contextual") {
    settings.readingSource = reading::ReadingSourceKind::Contextual;
  } else if (word == "per-run") {
    settings.readingSource = reading::ReadingSourceKind::PerRun;
  } else {
    return Refusal{
        "reading-source is contextual or per-run, not \"" + std::string(value) + "\"",
        "reading-source には contextual か per-run を書きます(「" + std::string(value) + "」は使えません)。"};
  }
  return std::nullopt;
}

std::optional<Refusal> readUserDictionary(std::string_view value, const Context& context,
                                          Settings& settings) {
  // The value has already passed the UTF-8 check in parseSettings, so its UTF-16 text is whole;
  // the path is built from that text, not from the raw bytes.
  std::filesystem::path path = std::filesystem::path(platform::utf8ToUtf16(value).text);
  // Both "~/" and "~\" count; a lone "~", or "~name", is an ordinary relative path.
  const bool fromHome = value.starts_with("~/") || value.starts_with("~\\");
  if (fromHome) {
    const std::filesystem::path home = platform::homeFolder();
    if (home.empty()) {
      return Refusal{"user-dictionary starts with ~ but the home folder is not known",
                     "user-dictionary が ~ で始まりますが、ホームフォルダーがわかりません。"};
    }
    path = home / std::filesystem::path(platform::utf8ToUtf16(value.substr(2)).text);
  } else if (path.is_relative()) {
    // A relative path is taken from the settings file's folder, not from the working folder:
    // "words/names.tsv" beside a file in folder F becomes F/words/names.tsv.
    path = context.folder / path;
  }
  // lexically_normal folds "a/../b" into "b" without touching the disk; whether the file exists is
  // not checked here.
  settings.userDictionary = path.lexically_normal();
  return std::nullopt;
}

std::optional<Refusal> readExtendedKanji(std::string_view value, const Context&, Settings& settings) {
  const auto flag = booleanOf(value);
  if (!flag) {
    return Refusal{"extended-kanji is yes or no, not \"" + std::string(value) + "\"",
                   "extended-kanji には yes か no を書きます(「" + std::string(value) + "」は使えません)。"};
  }
  settings.extendedKanji = *flag;
  return std::nullopt;
}

std::optional<Refusal> readScope(std::string_view value, const Context&, Settings& settings) {
  // scopeLevelNamed is given the lowered text, so "Grade-3" and "JOYO" are read.
  const auto level = engine::scopeLevelNamed(lowered(value));
  if (!level) {
    return Refusal{"scope is all, grade-1 to grade-6 or joyo, not \"" + std::string(value) + "\"",
                   "scope には all、grade-1 から grade-6、joyo のどれかを書きます(「" + std::string(value) +
                       "」は使えません)。"};
  }
  settings.scope = *level;
  return std::nullopt;
}

std::optional<Refusal> readFirstOnly(std::string_view value, const Context&, Settings& settings) {
  const auto flag = booleanOf(value);
  if (!flag) {
    return Refusal{"first-only is yes or no, not \"" + std::string(value) + "\"",
                   "first-only には yes か no を書きます(「" + std::string(value) + "」は使えません)。"};
  }
  settings.firstOnly = *flag;
  return std::nullopt;
}

struct Key {
  std::string_view name;
  ValueReader read;
};

// One row per key, so a new setting is one more row; knownNames lists the keys in this order.
constexpr Key kKeys[] = {
    {"reading-source", readReadingSource}, {"user-dictionary", readUserDictionary},
    {"extended-kanji", readExtendedKanji}, {"scope", readScope},
    {"first-only", readFirstOnly},
};

// The \r of a CRLF line counts as space, so Windows line ends are dropped here.
std::string_view trimmed(std::string_view text) {
  const auto isSpace = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
  while (!text.empty() && isSpace(text.front())) text.remove_prefix(1);
  while (!text.empty() && isSpace(text.back())) text.remove_suffix(1);
  return text;
}

std::string knownNames() {
  std::string names;
  for (const Key& key : kKeys) names += (names.empty() ? "" : ", ") + std::string(key.name);
  return names;
}

std::string detailOf(const std::filesystem::path& file, const std::vector<SettingsProblem>& problems) {
  std::string detail;
  for (const SettingsProblem& problem : problems) {
    if (!detail.empty()) detail += '\n';
    detail += platform::pathToUtf8(file);
    if (problem.line > 0) detail += ":" + std::to_string(problem.line);
    detail += ": " + problem.reason;
  }
  return detail;
}

// The Japanese message puts the file first, then one line per problem, with "N 行目" before each
// problem that has a line.
std::string messageOf(const std::filesystem::path& file, const std::vector<SettingsProblem>& problems) {
  std::string message = "設定ファイル「" + platform::pathToUtf8(file) + "」を使えません。";
  for (const SettingsProblem& problem : problems) {
    message += '\n';
    if (problem.line > 0) message += std::to_string(problem.line) + " 行目: ";
    message += problem.reasonJapanese;
  }
  return message;
}

}  // namespace

SettingsError::SettingsError(std::filesystem::path file, std::vector<SettingsProblem> problems)
    : Error(messageOf(file, problems), detailOf(file, problems)),
      file_(std::move(file)),
      problems_(std::move(problems)) {}

reading::ReadingChoice readingChoiceOf(const Settings& settings, reading::ReadingChoice defaults) {
  reading::ReadingChoice choice = std::move(defaults);
  choice.source = settings.readingSource.value_or(choice.source);
  choice.extendedKanji = settings.extendedKanji.value_or(choice.extendedKanji);
  choice.scope.aboveLevel = settings.scope.value_or(choice.scope.aboveLevel);
  choice.scope.firstOnly = settings.firstOnly.value_or(choice.scope.firstOnly);
  return choice;
}

Settings parseSettings(std::string_view text, const std::filesystem::path& file) {
  // The byte-order mark is dropped once, from the start of the text, so that the first line's key
  // compares equal to a known name.
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  Settings settings;
  std::vector<SettingsProblem> problems;
  std::map<std::string, std::size_t, std::less<>> setOn;  // key → the line that set it
  const Context context{file.parent_path()};
  std::size_t lineNumber = 0;
  // The bound is <=, so a text that ends with a newline gives one last empty line, which is
  // skipped; an empty text gives one empty line.
  for (std::size_t at = 0; at <= text.size();) {
    std::size_t end = text.find('\n', at);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view rawLine = text.substr(at, end - at);
    at = end + 1;
    ++lineNumber;
    const std::string_view line = trimmed(rawLine);
    if (line.empty() || line.front() == '#') continue;
    // The raw line is checked after the blank and # tests, so a comment that is not UTF-8 is
    // skipped without a problem.
    if (platform::utf8ToUtf16(rawLine).errorOffset) {
      problems.push_back({lineNumber, "the line is not UTF-8 text", "UTF-8 のテキストではありません。"});
      continue;
    }
    const std::size_t equals = line.find('=');
    if (equals == std::string_view::npos) {
      problems.push_back({lineNumber, "expected \"key = value\", found \"" + std::string(line) + "\"",
                          "「名前 = 値」の形になっていません。"});
      continue;
    }
    const std::string_view name = trimmed(line.substr(0, equals));
    std::string_view value = trimmed(line.substr(equals + 1));
    // Quotes are dropped only when they stand at both ends: "\"\"" becomes empty and is reported
    // as having no value, and a lone quote stays in the value.
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
      value = value.substr(1, value.size() - 2);
    const auto key =
        std::find_if(std::begin(kKeys), std::end(kKeys), [&](const Key& k) { return k.name == name; });
    if (key == std::end(kKeys)) {
      problems.push_back(
          {lineNumber, "unknown setting \"" + std::string(name) + "\" (known: " + knownNames() + ")",
           "「" + std::string(name) + "」という設定はありません(使える設定: " + knownNames() + ")。"});
      continue;
    }
    // A second line for the same key is refused even when the first line's value was refused too.
    if (const auto first = setOn.find(name); first != setOn.end()) {
      problems.push_back(
          {lineNumber,
           std::string(name) + " is set again (first on line " + std::to_string(first->second) + ")",
           std::string(name) + " が二度書かれています(最初は " + std::to_string(first->second) + " 行目)。"});
      continue;
    }
    // The key is recorded before its value is checked, so a key with an empty or refused value
    // still counts as set, and any later line for it is a duplicate.
    setOn.emplace(std::string(name), lineNumber);
    if (value.empty()) {
      problems.push_back(
          {lineNumber, std::string(name) + " has no value", std::string(name) + " の値がありません。"});
      continue;
    }
    // Each reader writes its field only when it takes the value, so a refused value leaves the
    // field empty.
    if (const auto refusal = key->read(value, context, settings)) {
      problems.push_back({lineNumber, refusal->reason, refusal->reasonJapanese});
    }
  }
  // Every line is checked before anything is thrown, so a single SettingsError names all the
  // faulty lines, and the partly filled settings are dropped.
  if (!problems.empty()) throw SettingsError(file, std::move(problems));
  return settings;
}

}  // namespace orvanta::settings
