// orvanta-bench-reading: the automatic run with the MeCab reading source (scan, KanjiToKana for
// every kanji run, encode) against one MeCab parse of the same text, in the same process.
#include <algorithm>
#include <chrono>
#include <cstdio>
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
#include "reading/kanji_to_kana.h"

namespace {

using Clock = std::chrono::steady_clock;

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

template <typename F>
double bestSeconds(int rounds, F&& run) {
  double best = 1e9;
  for (int i = 0; i < rounds; ++i) {
    const auto start = Clock::now();
    run();
    best = std::min(best, std::chrono::duration<double>(Clock::now() - start).count());
  }
  return best;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string path = argc > 1 ? argv[1] : "build/corpus/slice-32767.txt";
  const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 7;
  std::ifstream file(path, std::ios::binary);
  if (!file) {
    std::cerr << "orvanta-bench-reading: cannot open " << path
              << " (make it with ../shared/bench/make-corpus build/corpus)\n";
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

    std::size_t sink = 0;
    const double parse = bestSeconds(rounds, [&] { sink += analyzer.parse(text).size(); });
    const double run = bestSeconds(rounds, [&] {
      source.lookups = 0;
      std::u16string myTag_Buff;
      orvanta::engine::startTagText(myTag_Buff);
      orvanta::engine::NoProgress progress;
      orvanta::engine::scanText(text, source, progress, myTag_Buff);
      sink += orvanta::engine::encodeTagText(myTag_Buff).size();
    });

    std::printf("text: %zu UTF-16 units from %s (best of %d rounds)\n", text.size(), path.c_str(), rounds);
    std::printf("one MeCab parse of the text: %8.2f ms\n", parse * 1e3);
    std::printf("automatic run (MeCab source): %8.2f ms, %ld lookups\n", run * 1e3, source.lookups);
    std::printf("ratio run / parse:            %8.2f (goal: at most 1.50)\n", run / parse);
    std::printf("lookups per second:           %8.0f\n", source.lookups / run);
    if (sink == 0) std::printf("(nothing produced)\n");
  } catch (const orvanta::Error& error) {
    std::cerr << "orvanta-bench-reading: " << error.detail() << "\n";
    return 1;
  }
  return 0;
}
