// The evaluation set of automatic ruby: sentences whose kanji runs carry the ruby a proofreader
// would set, and the comparison of a scanned document's ruby groups with them.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "platform/error.h"

namespace orvanta::accuracy {

// A set file that cannot be read or has a malformed line (named by its number).
class EvaluationSetError : public Error {
 public:
  using Error::Error;
};

struct ExpectedRun {
  std::u16string kanji;
  std::vector<std::u16string> readings;  // each one right; the first is the usual one
};

struct EvaluationSentence {
  std::size_t line = 0;
  std::string kind;
  std::u16string text;  // the sentence as written, without the markup
  std::vector<ExpectedRun> runs;
};

// Reads "kind|sentence" lines in which every kanji run stands as [run:ruby] or [run:ruby/ruby].
// Blank lines and lines starting with "#" are skipped. Each bracket must hold exactly one kanji
// run as the scanner makes it (maximal, JIS X 0208 kanji only) and every kanji of the sentence
// must stand in a bracket; `name` names the file in error messages.
std::vector<EvaluationSentence> parseEvaluationSet(std::string_view contents, const std::string& name);
std::vector<EvaluationSentence> readEvaluationSet(const std::filesystem::path& path);

struct RubyGroup {
  std::u16string reading;
  std::u16string kanji;
};

// The ruby groups of a tagged-text document in their order, with the escapes of the reading and
// the kanji undone.
std::vector<RubyGroup> rubyGroupsOf(std::u16string_view myTag_Buff);

// A run whose ruby is not one of the right ones.
struct Miss {
  const EvaluationSentence* sentence;
  std::size_t run;
  std::u16string got;
};

struct SentenceScore {
  std::size_t right = 0;
  std::vector<Miss> misses;
};

// Compares the groups, one for each run in order, with the expected runs. A group list that does
// not pair with the runs (another count or other kanji) is an EvaluationSetError: the set and the
// scanner disagree on what a run is.
SentenceScore scoreSentence(const EvaluationSentence& sentence, const std::vector<RubyGroup>& groups);

}  // namespace orvanta::accuracy
