// Reading the evaluation set and scoring the ruby groups of a scanned sentence against it.
#include "bench/accuracy/evaluation_set.h"

#include <fstream>
#include <sstream>

#include "engine/char_class.h"
#include "engine/tag_text.h"
#include "platform/locale/utf.h"

namespace orvanta::accuracy {
namespace {

// A kanji is exactly what engine::classOf classes as Kanji, the same test used for brackets and
// for text outside them.
bool isKanji(char16_t unit) { return engine::classOf(unit) == engine::CharClass::Kanji; }

bool isHiraganaReading(std::u16string_view reading) {
  // An empty reading is rejected, so "[字:]" fails, and so does a trailing "/" as in "[字:じ/]".
  if (reading.empty()) return false;
  for (char16_t unit : reading) {
    if (engine::classOf(unit) != engine::CharClass::Hiragana) return false;
  }
  return true;
}

// Throws EvaluationSetError with a Japanese user message naming the line, and a detail of the form
// name:line: what.
[[noreturn]] void fail(const std::string& name, std::size_t line, const std::string& what) {
  throw EvaluationSetError("評価用の文例ファイルの " + std::to_string(line) + " 行目が正しくありません。",
                           name + ":" + std::to_string(line) + ": " + what);
}

// Splits at every "/" and keeps empty pieces. "a//b" gives a, an empty piece and b, and
// isHiraganaReading then rejects the empty one. Text without "/" gives one reading.
std::vector<std::u16string> splitReadings(std::u16string_view text) {
  std::vector<std::u16string> readings;
  std::size_t start = 0;
  for (;;) {
    const std::size_t slash = text.find(u'/', start);
    // On the last piece slash is npos, which substr takes as "up to the end".
    readings.emplace_back(text.substr(start, slash == std::u16string_view::npos ? slash : slash - start));
    if (slash == std::u16string_view::npos) return readings;
    start = slash + 1;
  }
}

// Markup is stripped while walking: "[今日:きょう/こんにち]は" gives the text 今日は and one run with two
// readings. Characters outside brackets are copied as written, but a kanji there fails.
EvaluationSentence parseSentence(std::u16string_view body, const std::string& name, std::size_t line) {
  EvaluationSentence sentence;
  sentence.line = line;
  for (std::size_t i = 0; i < body.size();) {
    const char16_t unit = body[i];
    if (unit == u']') fail(name, line, "\"]\" without \"[\"");
    if (unit != u'[') {
      if (isKanji(unit)) fail(name, line, "a kanji outside brackets");
      sentence.text.push_back(unit);
      ++i;
      continue;
    }
    // The first "]" after the "[" closes the bracket, so brackets cannot nest.
    const std::size_t close = body.find(u']', i);
    if (close == std::u16string_view::npos) fail(name, line, "\"[\" without \"]\"");
    const std::u16string_view inside = body.substr(i + 1, close - i - 1);
    // The first colon splits the kanji from the readings. A later colon becomes part of a reading
    // and then fails the hiragana check.
    const std::size_t colon = inside.find(u':');
    if (colon == std::u16string_view::npos) fail(name, line, "a bracket without \":\"");
    ExpectedRun run{std::u16string(inside.substr(0, colon)), splitReadings(inside.substr(colon + 1))};
    if (run.kanji.empty()) fail(name, line, "a bracket without kanji");
    for (char16_t kanji : run.kanji) {
      if (!isKanji(kanji)) fail(name, line, "a bracket holds a character that is not kanji");
    }
    for (const auto& reading : run.readings) {
      if (!isHiraganaReading(reading)) fail(name, line, "a ruby that is not hiragana");
    }
    // The scanner makes one run of adjacent kanji, so two brackets may not touch.
    if (!sentence.text.empty() && isKanji(sentence.text.back())) fail(name, line, "two runs without a break");
    sentence.text += run.kanji;
    sentence.runs.push_back(std::move(run));
    i = close + 1;
  }
  // A line holding only "kind|" fails here.
  if (sentence.text.empty()) fail(name, line, "an empty sentence");
  return sentence;
}

// A backslash is dropped and the unit after it is kept as it stands. A backslash at the very end
// is kept.
std::u16string unescaped(std::u16string_view text) {
  std::u16string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == u'\\' && i + 1 < text.size()) ++i;
    out.push_back(text[i]);
  }
  return out;
}

// The end of an escaped tag value or body starting at `from`: the first `terminator` that no
// backslash escapes.
std::size_t findUnescaped(std::u16string_view text, std::u16string_view terminator, std::size_t from) {
  // The unit after a backslash is skipped, so an escaped first unit of the terminator never
  // matches.
  for (std::size_t i = from; i < text.size(); ++i) {
    if (text[i] == u'\\') {
      ++i;
      continue;
    }
    if (text.substr(i, terminator.size()) == terminator) return i;
  }
  return std::u16string_view::npos;
}

}  // namespace

// Line numbers count every line, blank and comment lines included, so errors name the file's real
// line. A last line without a newline is still read.
std::vector<EvaluationSentence> parseEvaluationSet(std::string_view contents, const std::string& name) {
  std::vector<EvaluationSentence> sentences;
  std::size_t lineNumber = 0;
  std::size_t start = 0;
  while (start < contents.size()) {
    std::size_t end = contents.find('\n', start);
    if (end == std::string_view::npos) end = contents.size();
    std::string_view line = contents.substr(start, end - start);
    start = end + 1;
    ++lineNumber;
    // The \r of a CRLF line end is dropped; the file is read in binary, so it arrives here intact.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty() || line.front() == '#') continue;
    const std::size_t bar = line.find('|');
    // bar == 0 rejects an empty kind. The kind stays undecoded UTF-8, and only the sentence after
    // the bar is decoded.
    if (bar == std::string_view::npos || bar == 0) fail(name, lineNumber, "no \"kind|\" before the sentence");
    const auto decoded = platform::utf8ToUtf16(line.substr(bar + 1));
    if (decoded.errorOffset) fail(name, lineNumber, "invalid UTF-8");
    EvaluationSentence sentence = parseSentence(decoded.text, name, lineNumber);
    sentence.kind.assign(line.substr(0, bar));
    sentences.push_back(std::move(sentence));
  }
  return sentences;
}

// Reads the whole file in binary mode and leaves the line ends for parseEvaluationSet to handle.
std::vector<EvaluationSentence> readEvaluationSet(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    throw EvaluationSetError("評価用の文例ファイルを開けません。", "cannot open " + path.string());
  }
  std::ostringstream contents;
  contents << in.rdbuf();
  return parseEvaluationSet(contents.str(), path.string());
}

// Each group is an open tag, the reading, a mid tag, the kanji and a close tag, each found
// unescaped after the previous one. An incomplete group at the end stops the search, and the
// groups found so far are returned.
std::vector<RubyGroup> rubyGroupsOf(std::u16string_view myTag_Buff) {
  std::vector<RubyGroup> groups;
  std::size_t at = 0;
  for (;;) {
    const std::size_t open = findUnescaped(myTag_Buff, engine::myRubyOpenTag, at);
    if (open == std::u16string_view::npos) return groups;
    const std::size_t readingStart = open + engine::myRubyOpenTag.size();
    const std::size_t mid = findUnescaped(myTag_Buff, engine::myRubyMidTag, readingStart);
    if (mid == std::u16string_view::npos) return groups;
    const std::size_t kanjiStart = mid + engine::myRubyMidTag.size();
    const std::size_t close = findUnescaped(myTag_Buff, engine::myRubyCloseTag, kanjiStart);
    if (close == std::u16string_view::npos) return groups;
    groups.push_back({unescaped(myTag_Buff.substr(readingStart, mid - readingStart)),
                      unescaped(myTag_Buff.substr(kanjiStart, close - kanjiStart))});
    at = close + engine::myRubyCloseTag.size();
  }
}

// Groups pair with runs by position. A run is right when its scanned reading equals any of its
// readings, e.g. こんにち for きょう/こんにち.
SentenceScore scoreSentence(const EvaluationSentence& sentence, const std::vector<RubyGroup>& groups) {
  if (groups.size() != sentence.runs.size()) {
    throw EvaluationSetError("評価用の文例と走査の結果が合いません。",
                             "line " + std::to_string(sentence.line) + ": " +
                                 std::to_string(sentence.runs.size()) + " runs expected, the scanner made " +
                                 std::to_string(groups.size()));
  }
  SentenceScore score;
  for (std::size_t i = 0; i < groups.size(); ++i) {
    const ExpectedRun& run = sentence.runs[i];
    if (groups[i].kanji != run.kanji) {
      throw EvaluationSetError("評価用の文例と走査の結果が合いません。",
                               "line " + std::to_string(sentence.line) + ": run " + std::to_string(i + 1) +
                                   " is " + platform::utf16ToUtf8(run.kanji) + " in the set, " +
                                   platform::utf16ToUtf8(groups[i].kanji) + " in the document");
    }
    bool right = false;
    for (const auto& reading : run.readings) right = right || reading == groups[i].reading;
    if (right) {
      ++score.right;
    } else {
      // The miss keeps a pointer to the sentence, so the sentence must outlive the score.
      score.misses.push_back({&sentence, i, groups[i].reading});
    }
  }
  return score;
}

}  // namespace orvanta::accuracy
