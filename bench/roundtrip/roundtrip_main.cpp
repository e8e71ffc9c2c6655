// orvanta-bench-roundtrip: Form1's automatic run on the 32,767-character slice, through the real
// orvanta-host on a private dbus-daemon: fetch the selected text over the bus, scan it with the
// MeCab input method, save the exchange file, place it over the bus. Prints the median time of
// each step over the runs and the share of the whole that the two bus calls take; the host's own
// reading of the exchange file, measured here in the same run, shows how much of the place call
// is the host's work rather than the bus. Then one run of 16,000 kanji with a reading of 32,000
// kana placed by a fresh host, against the same kanji placed without ruby: the time of the place
// call and the host's peak memory.
//   orvanta-bench-roundtrip [SLICE] [RUNS]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include "bridge/bridge.h"
#include "bench/common/bridge_run.h"
#include "engine/exchange_file.h"
#include "engine/scanner.h"
#include "engine/tag_text.h"
#include "engine/tagged_text_reader.h"
#include "platform/automation/dbus_automation.h"
#include "platform/ime/mecab_input_method.h"
#include "platform/locale/utf.h"
#include "reading/basImm32.h"
#include "reading/kanji_to_kana.h"
#include "tests/e2e/private_bus.h"

namespace {

using namespace orvanta;
using bench::Clock;
using bench::median;
using bench::millisecondsSince;
using bench::SilentMessageBox;

// The peak resident memory of a process (VmHWM), in MB.
double peakMegabytes(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.starts_with("VmHWM:")) return std::stod(line.substr(6)) / 1024;
  }
  return 0;
}

struct LongRunResult {
  double placeMilliseconds;
  double peakMegabytes;
};

// A fresh host opens `kanji` kanji, selects them all and places `file` over them `runs` times
// (each time over a document opened afresh); the median place time and the host's peak memory.
LongRunResult placeInAFreshHost(std::size_t kanji, const std::string& file, int runs) {
  e2e::PrivateBus bus;
  e2e::HostProcess host(bus);
  e2e::BusClient client(bus);
  const std::filesystem::path path = bus.directory() / "importTagText.txt";
  std::ofstream(path, std::ios::binary) << file;
  std::string text;
  for (std::size_t i = 0; i < kanji; ++i) text += "亜";
  const std::string object = "/Application/Text/d";
  std::vector<double> times;
  for (int run = 0; run < runs; ++run) {
    client.control("CloseAll", "");
    client.control("OpenText", "s", text.c_str());
    const std::string textObject = object + std::to_string(run + 1) + "_0_" + std::to_string(kanji);
    const auto start = Clock::now();
    const e2e::CallResult placed = client.call(textObject.c_str(), "org.orvanta.Automation", "Invoke", "iyav",
                                               0x706C6163, 1, 1, "s", path.c_str());
    times.push_back(millisecondsSince(start));
    if (!placed.ok()) {
      std::cerr << "orvanta-bench-roundtrip: Place failed: " << placed.errorMessage << "\n";
      std::exit(1);
    }
  }
  return {median(times), peakMegabytes(host.process().pid())};
}

}  // namespace

int main(int argc, char** argv) {
  const std::filesystem::path slicePath = argc > 1 ? argv[1] : "build/corpus/slice-32767.txt";
  const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
  std::ifstream file(slicePath, std::ios::binary);
  if (!file) {
    std::cerr << "orvanta-bench-roundtrip: no " << slicePath << " (run bench/make-corpus build/corpus)\n";
    return 0;
  }
  const std::string utf8{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  const auto length = static_cast<std::int32_t>(platform::utf8ToUtf16(utf8).text.size());

  e2e::PrivateBus bus;
  e2e::HostProcess host(bus);
  e2e::BusClient client(bus);
  const auto automation = platform::createDbusAutomation();
  SilentMessageBox messages;
  bridge::Bridge bridge(*automation, messages);
  const auto inputMethod = platform::createMecabInputMethod();  // the dictionary loads before timing
  reading::basImm32 ime(*inputMethod, 1);
  reading::KanjiToKana readings(ime);
  std::filesystem::current_path(bus.directory());

  std::vector<double> fetch, scan, save, place, import, total;
  for (int run = 0; run < runs; ++run) {
    client.control("CloseAll", "");
    client.control("OpenText", "s", utf8.c_str());
    client.control("SelectText", "ii", 0, length);

    const auto start = Clock::now();
    const bridge::SelectionText selection = bridge.ID_getSelectionText();
    fetch.push_back(millisecondsSince(start));
    auto step = Clock::now();
    std::u16string myTag_Buff;
    engine::startTagText(myTag_Buff);
    engine::NoProgress progress;
    engine::scanText(selection.text, readings, progress, myTag_Buff);
    scan.push_back(millisecondsSince(step));
    step = Clock::now();
    const engine::ExchangeFile exchangeFile = engine::saveText(myTag_Buff);
    const std::string& myPath = exchangeFile.path();
    save.push_back(millisecondsSince(step));
    step = Clock::now();
    bridge.ID_setTagedText(myPath);
    place.push_back(millisecondsSince(step));
    total.push_back(millisecondsSince(start));

    step = Clock::now();
    std::ifstream placed(myPath, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(placed), std::istreambuf_iterator<char>()};
    engine::readTaggedText(bytes, myPath);
    import.push_back(millisecondsSince(step));
  }

  const double busCalls = median(fetch) + median(place);
  std::printf("slice: %d UTF-16 units, %d runs, medians\n", length, runs);
  std::printf("| Step | Time | Share of the run |\n|---|---|---|\n");
  const double whole = median(total);
  for (const auto& [name, values] : std::vector<std::pair<const char*, std::vector<double>*>>{
           {"fetch (ID_getSelectionText over the bus)", &fetch},
           {"scan (MeCab input method, per run)", &scan},
           {"save (saveText)", &save},
           {"place (ID_setTagedText over the bus, host reads the file)", &place},
           {"whole run", &total}}) {
    std::printf("| %s | %.1f ms | %.1f%% |\n", name, median(*values), 100 * median(*values) / whole);
  }
  std::printf(
      "\nbus calls: %.1f%% of the run; of the place call, the host's reading of the file "
      "(readTaggedText, measured here) is %.1f ms\n",
      100 * busCalls / whole, median(import));

  // One run of 16,000 kanji (亜, 88 9F) with a reading of 32,000 kana (あ, 82 A0), against the same
  // kanji without ruby.
  constexpr std::size_t kKanji = 16000;
  std::string kanjiBytes;
  for (std::size_t i = 0; i < kKanji; ++i) kanjiBytes += "\x88\x9F";
  std::string readingBytes;
  for (std::size_t i = 0; i < 2 * kKanji; ++i) readingBytes += "\x82\xA0";
  const std::string header = "<SJIS-WIN>\r\n<ParaStyle:>";
  const LongRunResult withRuby =
      placeInAFreshHost(kKanji,
                        header + "<cRuby:1><cRubyString:" + readingBytes + "><cMojiRuby:0>" + kanjiBytes +
                            "<cRuby:><cRubyString:><cMojiRuby:>",
                        runs);
  const LongRunResult plain = placeInAFreshHost(kKanji, header + kanjiBytes, runs);
  std::printf("\none run of %zu kanji placed by a fresh host, medians of %d\n", kKanji, runs);
  std::printf("| Placed | Place call | Host's peak memory |\n|---|---|---|\n");
  std::printf("| with a reading of %zu kana | %.1f ms | %.1f MB |\n", 2 * kKanji, withRuby.placeMilliseconds,
              withRuby.peakMegabytes);
  std::printf("| without ruby (baseline) | %.1f ms | %.1f MB |\n", plain.placeMilliseconds,
              plain.peakMegabytes);
  std::printf("ratio: %.2f times the time and %.2f times the memory of the same kanji without ruby\n",
              withRuby.placeMilliseconds / plain.placeMilliseconds,
              withRuby.peakMegabytes / plain.peakMegabytes);
  return 0;
}
