// orvanta-accuracy: scans every sentence of the evaluation set with the per-run reading source
// (KanjiToKana over the MeCab input method) and with the contextual one, and prints the share of
// kanji runs whose ruby is right, per mode and per kind, with the misses.
#include <charconv>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "bench/accuracy/evaluation_set.h"
#include "engine/scanner.h"
#include "engine/tag_text.h"
#include "platform/ime/mecab_analyzer.h"
#include "platform/ime/mecab_input_method.h"
#include "platform/locale/utf.h"
#include "reading/basImm32.h"
#include "reading/contextual_reading_source.h"
#include "reading/kanji_to_kana.h"
#include "reading/user_dictionary.h"

namespace {

using namespace orvanta;

// The command line has no main window; the input method answers for any window that exists.
constexpr platform::WindowHandle kCommandLineWindow = 1;

// Settings from the command line. A minimum left empty is never checked, and misses are listed
// unless --no-misses is given.
struct Options {
  std::string setPath = ORVANTA_EVALUATION_SET;
  std::optional<std::string> userDictionary;
  std::optional<double> minPerRun;
  std::optional<double> minContextual;
  bool listMisses = true;
};

struct Tally {
  std::size_t right = 0;
  std::size_t runs = 0;
  // The percentage of right runs: 3 right of 4 runs gives 75.0. With no runs it gives 100 instead
  // of dividing by zero.
  double share() const {
    return runs == 0 ? 100.0 : 100.0 * static_cast<double>(right) / static_cast<double>(runs);
  }
};

struct ModeResult {
  std::string name;
  Tally total;
  // Keyed by the kind before the "|" of each set line. The map keeps kinds in sorted order, which
  // is the order of the printed table.
  std::map<std::string, Tally> byKind;
  // Each miss points into the sentence vector given to measure, so that vector must outlive this
  // result.
  std::vector<accuracy::Miss> misses;
};

constexpr const char* kUsage =
    "Usage: orvanta-accuracy [--set FILE] [--user-dictionary FILE] [--min-per-run PERCENT]\n"
    "                        [--min-contextual PERCENT] [--no-misses]\n"
    "Prints the share of kanji runs of the evaluation set whose automatic ruby is right, with the\n"
    "per-run reading source and with the contextual one, both with the words of the user\n"
    "dictionary when one is given. Exits 1 only when a given minimum is not reached, 2 on a usage\n"
    "or set error.\n"
    "\n"
    "  --set FILE              the evaluation set (default: bench/accuracy/evaluation.txt)\n"
    "  --user-dictionary FILE  words with their readings, as orvanta-ruby takes them\n"
    "  --min-per-run PERCENT   exit 1 when the per-run share is below PERCENT\n"
    "  --min-contextual PERCENT\n"
    "                          exit 1 when the contextual share is below PERCENT\n"
    "  --no-misses             print the shares only, not every miss\n"
    "  -h, --help              show this help and exit\n"
    "  --version               show the version and exit\n";

// The whole argument must parse as a number from 0 to 100. "97.5" gives 97.5; "97.5%" fails
// because the parse stops before the end, and "120" fails the range check.
std::optional<double> percentOf(const char* text) {
  double value = 0;
  const char* end = text + std::strlen(text);
  const auto [stop, error] = std::from_chars(text, end, value);
  if (error != std::errc() || stop != end || value < 0 || value > 100) return std::nullopt;
  return value;
}

// Flags may come in any order, and a later one replaces an earlier one. An unknown argument makes
// the whole parse fail, and main then prints the usage and exits 2.
std::optional<Options> parseOptions(int argc, char** argv) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    // hasValue stops a value flag that is the last argument from reading past argv; such a flag
    // falls through to the failing else branch.
    const bool hasValue = i + 1 < argc;
    if (arg == "--set" && hasValue) {
      options.setPath = argv[++i];
    } else if (arg == "--user-dictionary" && hasValue) {
      options.userDictionary = argv[++i];
    } else if ((arg == "--min-per-run" || arg == "--min-contextual") && hasValue) {
      const auto value = percentOf(argv[++i]);
      if (!value) return std::nullopt;
      (arg == "--min-per-run" ? options.minPerRun : options.minContextual) = value;
    } else if (arg == "--no-misses") {
      options.listMisses = false;
    } else {
      return std::nullopt;
    }
  }
  return options;
}

// Scans one sentence as the automatic run does and scores its ruby groups.
accuracy::SentenceScore scan(const accuracy::EvaluationSentence& sentence, engine::ReadingSource& source) {
  // startTagText prepares the buffer before scanText appends the tagged sentence, which
  // rubyGroupsOf then searches for ruby groups.
  std::u16string myTag_Buff;
  engine::startTagText(myTag_Buff);
  engine::NoProgress progress;
  engine::scanText(sentence.text, source, progress, myTag_Buff);
  // scoreSentence throws EvaluationSetError when the scanner's groups do not pair with the set's
  // runs, and that ends the program with exit 2.
  return accuracy::scoreSentence(sentence, accuracy::rubyGroupsOf(myTag_Buff));
}

// makeSource is called once per sentence, and its unique_ptr lives only for that sentence's scan.
// A mode can therefore build a fresh source each time or wrap a shared one.
template <typename MakeSource>
ModeResult measure(std::string name, const std::vector<accuracy::EvaluationSentence>& sentences,
                   MakeSource makeSource) {
  ModeResult result{std::move(name), {}, {}, {}};
  for (const auto& sentence : sentences) {
    auto source = makeSource(sentence);
    accuracy::SentenceScore score = scan(sentence, *source);
    // The run count comes from the set, not the score. Because scoreSentence throws on a count
    // mismatch, this count equals right plus misses for the sentence.
    const std::size_t runs = sentence.runs.size();
    result.total.right += score.right;
    result.total.runs += runs;
    // operator[] creates the kind's tally at zero for its first sentence.
    result.byKind[sentence.kind].right += score.right;
    result.byKind[sentence.kind].runs += runs;
    for (auto& miss : score.misses) result.misses.push_back(miss);
  }
  return result;
}

void printMisses(const ModeResult& result) {
  std::printf("\nMisses, %s (%zu):\n", result.name.c_str(), result.misses.size());
  for (const auto& miss : result.misses) {
    // miss.run indexes the sentence's expected runs, the same position as the scanned group that
    // missed.
    const auto& run = miss.sentence->runs[miss.run];
    std::string expected;
    // All right readings are joined with "/", as in the set, e.g. きょう/こんにち.
    for (const auto& reading : run.readings)
      expected += (expected.empty() ? "" : "/") + platform::utf16ToUtf8(reading);
    // An empty reading from the scanner is printed as (none).
    std::printf("  line %zu %s: %s  %s: expected %s, got %s\n", miss.sentence->line,
                miss.sentence->kind.c_str(), platform::utf16ToUtf8(miss.sentence->text).c_str(),
                platform::utf16ToUtf8(run.kanji).c_str(), expected.c_str(),
                miss.got.empty() ? "(none)" : platform::utf16ToUtf8(miss.got).c_str());
  }
}

int run(const Options& options) {
  // A missing or malformed set throws EvaluationSetError here, before any scanning, and main turns
  // it into exit 2.
  const auto sentences = accuracy::readEvaluationSet(options.setPath);
  if (options.userDictionary) {
    // The dictionary is installed before either reading source is created or any sentence is
    // scanned.
    reading::useUserDictionary(reading::loadUserDictionary(*options.userDictionary));
  }

  // The input method, the basImm32 on the command-line window and KanjiToKana are built once and
  // live until run returns. Every sentence of the per-run mode shares them.
  auto inputMethod = platform::createMecabInputMethod();
  reading::basImm32 ime(*inputMethod, kCommandLineWindow);
  reading::KanjiToKana kanjiToKana(ime);
  // Forwards each lookup to a source it does not own. The unique_ptr that measure drops after each
  // sentence therefore frees only this wrapper, never kanjiToKana.
  struct Borrowed final : engine::ReadingSource {
    explicit Borrowed(engine::ReadingSource& source) : source_(source) {}
    std::u16string reading(std::u16string_view text) override { return source_.reading(text); }
    engine::ReadingSource& source_;
  };
  const ModeResult perRun = measure("per-run", sentences, [&](const accuracy::EvaluationSentence&) {
    return std::make_unique<Borrowed>(kanjiToKana);
  });
  const ModeResult contextual =
      measure("contextual", sentences, [](const accuracy::EvaluationSentence& sentence) {
        return std::make_unique<reading::ContextualReadingSource>(sentence.text);
      });

  // Runs come from the set, so both modes count the same runs, and perRun's total stands for both.
  std::printf("Automatic ruby over %zu kanji runs in %zu sentences (%s)%s%s\n\n", perRun.total.runs,
              sentences.size(), options.setPath.c_str(), options.userDictionary ? ", user dictionary " : "",
              options.userDictionary ? options.userDictionary->c_str() : "");
  std::printf("%-12s %8s %8s\n", "kind", "per-run", "contextual");
  // contextual.byKind holds every kind that perRun.byKind holds, because both modes scored the
  // same sentences, so at() finds each kind.
  for (const auto& [kind, tally] : perRun.byKind) {
    std::printf("%-12s %7.1f%% %7.1f%%   (%zu runs)\n", kind.c_str(), tally.share(),
                contextual.byKind.at(kind).share(), tally.runs);
  }
  std::printf("%-12s %7.1f%% %7.1f%%   (%zu runs)\n", "all", perRun.total.share(), contextual.total.share(),
              perRun.total.runs);
  std::printf("\nper-run:    %zu of %zu right (%.1f%%)\ncontextual: %zu of %zu right (%.1f%%)\n",
              perRun.total.right, perRun.total.runs, perRun.total.share(), contextual.total.right,
              contextual.total.runs, contextual.total.share());
  if (options.listMisses) {
    printMisses(perRun);
    printMisses(contextual);
  }

  // Only the totals are checked against the minimums, each one separately, so both messages can
  // print. Per-kind shares never affect the exit code.
  bool reached = true;
  if (options.minPerRun && perRun.total.share() < *options.minPerRun) {
    std::printf("\nper-run share %.1f%% is below the minimum %.1f%%\n", perRun.total.share(),
                *options.minPerRun);
    reached = false;
  }
  if (options.minContextual && contextual.total.share() < *options.minContextual) {
    std::printf("\ncontextual share %.1f%% is below the minimum %.1f%%\n", contextual.total.share(),
                *options.minContextual);
    reached = false;
  }
  return reached ? 0 : 1;
}

}  // namespace

// Help and version are looked for in every argument before parsing. They win even when other
// arguments are invalid, e.g. "--set --help".
int main(int argc, char** argv) {
  // Answered as every program of the project answers them: on standard output, exit 0.
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "-h" || arg == "--help") {
      std::fputs(kUsage, stdout);
      return 0;
    }
    if (arg == "--version") {
      std::puts("orvanta-accuracy " ORVANTA_VERSION);
      return 0;
    }
  }
  const auto options = parseOptions(argc, argv);
  // A parse failure prints the usage on standard error and exits 2, leaving exit 1 for an
  // unreached minimum.
  if (!options) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  // EvaluationSetError derives from Error, so a bad set, or a set that disagrees with the scanner,
  // also ends here with exit 2.
  try {
    return run(*options);
  } catch (const orvanta::Error& error) {
    std::fprintf(stderr, "orvanta-accuracy: %s\n%s\n", error.userMessage().c_str(), error.detail().c_str());
    return 2;
  }
}
