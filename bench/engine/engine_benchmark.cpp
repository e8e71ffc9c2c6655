// Automatic ruby over the Japanese manual-page corpus: scanText with a table reading source plus
// the code page 932 encoding that saveText does, against a plain toCp932 of the same text.
//   orvanta-bench-engine [benchmark flags] [CORPUS]
// CORPUS: the argument, else $ORVANTA_CORPUS, else build/corpus/corpus.txt (made by make-corpus).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <unordered_set>
#include <vector>

#include "engine/char_class.h"
#include "engine/scan_progress.h"
#include "engine/scanner.h"
#include "engine/table_reading_source.h"
#include "engine/tag_text.h"
#include "platform/locale/cp932.h"
#include "platform/locale/utf.h"

namespace {

using namespace orvanta;

// Remembers every text the scanner asks for, to build a table that answers all of them.
class CollectingSource final : public engine::ReadingSource {
 public:
  std::u16string reading(std::u16string_view text) override {
    asked.emplace(text);
    return {};
  }
  std::unordered_set<std::u16string> asked;
};

// A table with a reading for every run of the text: two kana per kanji, then the okurigana as
// written, so that every lookup hits and the count-based trim has work to do.
engine::TableReadingSource makeTable(const std::u16string& text) {
  CollectingSource collecting;
  engine::NoProgress progress;
  std::u16string document;
  engine::scanText(text, collecting, progress, document);
  engine::TableReadingSource table;
  for (const auto& key : collecting.asked) {
    std::u16string reading;
    for (char16_t unit : key) {
      if (engine::classOf(unit) == engine::CharClass::Kanji) {
        reading += u"かな";
      } else {
        reading += unit;
      }
    }
    table.add(key, reading);
  }
  return table;
}

void BM_ScanAndEncode(benchmark::State& state, const std::u16string* text,
                      engine::TableReadingSource* table) {
  engine::NoProgress progress;
  std::size_t bytes = 0;
  for (auto _ : state) {
    std::u16string myTag_Buff;
    engine::startTagText(myTag_Buff);
    engine::scanText(*text, *table, progress, myTag_Buff);
    const std::string encoded = engine::encodeTagText(myTag_Buff);
    bytes = encoded.size();
    benchmark::DoNotOptimize(encoded.data());
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * text->size()));
  state.counters["file_bytes"] = static_cast<double>(bytes);
}

void BM_PlainToCp932(benchmark::State& state, const std::u16string* text) {
  for (auto _ : state) {
    const std::string encoded = platform::toCp932(*text);
    benchmark::DoNotOptimize(encoded.data());
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * text->size()));
}

// The console output, plus the CPU time per iteration of each benchmark for the ratio line (CPU
// time, as for items_per_second: the machine may be shared).
class RatioReporter final : public benchmark::ConsoleReporter {
 public:
  explicit RatioReporter(OutputOptions options) : ConsoleReporter(options) {}
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const auto& run : runs) {
      if (run.iterations <= 0) continue;
      const std::string& name = run.run_name.function_name;
      const double perIteration = run.cpu_accumulated_time / static_cast<double>(run.iterations);
      // With repetitions the mean stands for the benchmark; without, its single run.
      if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "mean") {
        seconds[name] = perIteration;
        fromMean.insert(name);
      } else if (run.run_type == Run::RT_Iteration && !fromMean.contains(name)) {
        seconds[name] = perIteration;
      }
    }
  }
  std::map<std::string, double> seconds;
  std::set<std::string> fromMean;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  std::string corpusPath = "build/corpus/corpus.txt";
  if (const char* fromEnvironment = std::getenv("ORVANTA_CORPUS")) corpusPath = fromEnvironment;
  if (argc > 1) corpusPath = argv[1];

  std::ifstream file(corpusPath, std::ios::binary);
  if (!file) {
    std::printf("skipped: no corpus at %s (make it with bench/make-corpus build/corpus)\n",
                corpusPath.c_str());
    return 0;
  }
  const std::string bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  const auto decoded = platform::utf8ToUtf16(bytes);
  if (decoded.errorOffset) {
    std::printf("%s: invalid UTF-8 at byte offset %zu\n", corpusPath.c_str(), *decoded.errorOffset);
    return 1;
  }
  static const std::u16string text = decoded.text;
  static engine::TableReadingSource table = makeTable(text);
  std::printf("corpus: %s, %zu characters (UTF-16 units)\n", corpusPath.c_str(), text.size());

  benchmark::RegisterBenchmark("ScanAndEncode", BM_ScanAndEncode, &text, &table)
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("PlainToCp932", BM_PlainToCp932, &text)->Unit(benchmark::kMillisecond);
  RatioReporter reporter(::isatty(STDOUT_FILENO) ? RatioReporter::OO_ColorTabular
                                                 : RatioReporter::OO_Tabular);
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();

  const auto scan = reporter.seconds.find("ScanAndEncode");
  const auto plain = reporter.seconds.find("PlainToCp932");
  if (scan != reporter.seconds.end() && plain != reporter.seconds.end() && plain->second > 0) {
    std::printf("ratio: scan + encode takes %.2f times as long as a plain toCp932 of the same text\n",
                scan->second / plain->second);
  }
  return 0;
}
