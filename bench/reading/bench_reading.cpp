// orvanta-bench-reading: the automatic run with the MeCab reading source (scan, KanjiToKana for
// every kanji run, encode), once with the whole lists of the tool's input method and once with the
// first candidates that orvanta-ruby asks for, and with the contextual source of --contextual (the
// analysis of the whole text, then the same scan and encode) against one MeCab parse of the same
// text, in the same process.
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/scanner.h"
#include "engine/tag_text.h"
#include "platform/error.h"
#include "platform/ime/mecab_analyzer.h"
#include "platform/ime/mecab_input_method.h"
#include "platform/locale/utf.h"
#include "reading/basImm32.h"
#include "reading/contextual_reading_source.h"
#include "reading/kanji_to_kana.h"

namespace {

// Counts the lookups the scanner makes.
class CountingSource final : public orvanta::engine::ReadingSource {
 public:
  explicit CountingSource(orvanta::engine::ReadingSource& inner) : inner_(inner) {}
  std::u16string reading(std::u16string_view text) override {
    ++lookups;
    return inner_.reading(text);
  }
  long lookups = 0;

 private:
  orvanta::engine::ReadingSource& inner_;
};

// CPU time of this thread: other processes on a shared machine disturb it far less than the
// wall clock.
double threadSeconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

template <typename F>
double timeOnce(F&& run) {
  const double start = threadSeconds();
  run();
  return threadSeconds() - start;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string path = argc > 1 ? argv[1] : "build/corpus/slice-32767.txt";
  const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 15;
  std::ifstream file(path, std::ios::binary);
  if (!file) {
    std::cerr << "orvanta-bench-reading: cannot open " << path
              << " (make it with bench/make-corpus build/corpus)\n";
    return 1;
  }
  std::ostringstream bytes;
  bytes << file.rdbuf();
  const std::u16string text = orvanta::platform::utf8ToUtf16(bytes.str()).text;

  try {
    auto& analyzer = orvanta::platform::MecabAnalyzer::shared();
    auto api = orvanta::platform::createMecabInputMethod();
    orvanta::reading::basImm32 ime(*api, 1);
    orvanta::reading::KanjiToKana kanjiToKana(ime);
    CountingSource source(kanjiToKana);
    auto firstApi = orvanta::platform::createMecabInputMethod(true, orvanta::platform::CandidateList::FirstOnly);
    orvanta::reading::basImm32 firstIme(*firstApi, 1);
    orvanta::reading::KanjiToKana firstKanjiToKana(firstIme);

    std::size_t sink = 0;
    // Rounds of the two alternate, and the best of each counts, so that both meet the same load.
    double parse = 1e9, run = 1e9, firstRun = 1e9, contextual = 1e9;
    for (int i = 0; i < rounds; ++i) {
      parse = std::min(parse, timeOnce([&] { sink += analyzer.parse(text).size(); }));
      run = std::min(run, timeOnce([&] {
                       source.lookups = 0;
                       std::u16string myTag_Buff;
                       orvanta::engine::startTagText(myTag_Buff);
                       orvanta::engine::NoProgress progress;
                       orvanta::engine::scanText(text, source, progress, myTag_Buff);
                       sink += orvanta::engine::encodeTagText(myTag_Buff).size();
                     }));
      firstRun = std::min(firstRun, timeOnce([&] {
                            std::u16string myTag_Buff;
                            orvanta::engine::startTagText(myTag_Buff);
                            orvanta::engine::NoProgress progress;
                            orvanta::engine::scanText(text, firstKanjiToKana, progress, myTag_Buff);
                            sink += orvanta::engine::encodeTagText(myTag_Buff).size();
                          }));
      contextual = std::min(contextual, timeOnce([&] {
                              orvanta::reading::ContextualReadingSource wholeText(text);
                              std::u16string myTag_Buff;
                              orvanta::engine::startTagText(myTag_Buff);
                              orvanta::engine::NoProgress progress;
                              orvanta::engine::scanText(text, wholeText, progress, myTag_Buff);
                              sink += orvanta::engine::encodeTagText(myTag_Buff).size();
                            }));
    }

    std::printf("text: %zu UTF-16 units from %s (best of %d rounds, thread CPU time)\n", text.size(),
                path.c_str(), rounds);
    std::printf("one MeCab parse of the text: %8.2f ms\n", parse * 1e3);
    std::printf("automatic run (MeCab source): %8.2f ms, %ld lookups\n", run * 1e3, source.lookups);
    std::printf("ratio run / parse:            %8.2f (goal: at most 1.50)\n", run / parse);
    std::printf("lookups per second:           %8.0f\n", source.lookups / run);
    std::printf("first candidates only:        %8.2f ms, ratio to the parse %.2f (orvanta-ruby's lists)\n",
                firstRun * 1e3, firstRun / parse);
    std::printf("contextual run:               %8.2f ms, ratio to the parse %.2f\n", contextual * 1e3,
                contextual / parse);
    std::printf("time per character:           %8.3f us per-run, %.3f us contextual\n",
                run * 1e6 / static_cast<double>(text.size()),
                contextual * 1e6 / static_cast<double>(text.size()));
    if (sink == 0) std::printf("(nothing produced)\n");
  } catch (const orvanta::Error& error) {
    std::cerr << "orvanta-bench-reading: " << error.detail() << "\n";
    return 1;
  }
  return 0;
}
