// orvanta-bench-writer: Form1's automatic run over LibreOffice Writer, through the real
// orvanta-writer on a private dbus-daemon and a real headless office: fetch the selected text
// over the bus, scan it with the MeCab input method, save the exchange file, place it over the
// bus. For selections of 4,000, 16,000 and 32,767 UTF-16 units (the start of the slice), prints
// the median of each step, the time per character, and the ratio of the time per character of the
// largest selection to that of the smallest: 1.0 when the cost grows linearly with the text.
//   orvanta-bench-writer [SLICE] [RUNS] [ORVANTA_WRITER]
// ORVANTA_WRITER is the orvanta-writer to measure (default: the one built beside this program), so
// that another build of it can be measured against this one on the same machine.
#include <unistd.h>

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
#include "platform/automation/dbus_automation.h"
#include "platform/ime/mecab_input_method.h"
#include "platform/locale/utf.h"
#include "reading/basImm32.h"
#include "reading/kanji_to_kana.h"
#include "tests/e2e/private_bus.h"
#include "tests/writer/libreoffice_office.h"

namespace {

using namespace orvanta;
using bench::Clock;
using bench::median;
using bench::millisecondsSince;
using bench::SilentMessageBox;

struct Figures {
  std::size_t units = 0;
  double fetch = 0, scan = 0, place = 0, whole = 0;
};

}  // namespace

int main(int argc, char** argv) {
  const std::filesystem::path slicePath = argc > 1 ? argv[1] : "build/corpus/slice-32767.txt";
  const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
  const std::string writerExecutable = argc > 3 ? argv[3] : ORVANTA_WRITER_EXECUTABLE;
  std::ifstream file(slicePath, std::ios::binary);
  if (!file) {
    std::cerr << "orvanta-bench-writer: no " << slicePath << " (run bench/make-corpus build/corpus)\n";
    return 0;
  }
  const std::string utf8{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  const std::u16string slice = platform::utf8ToUtf16(utf8).text;

  writer_test::Office office;
  e2e::PrivateBus bus;
  e2e::ChildProcess writer({writerExecutable, "--pipe", office.pipeName(), "--address", bus.address()}, {});
  for (int i = 0; i < 2000 && writer.running() && !bus.hasOwner("InDesign.Application"); ++i) usleep(10'000);
  setenv("DBUS_SESSION_BUS_ADDRESS", bus.address().c_str(), 1);
  const auto automation = platform::createDbusAutomation();
  SilentMessageBox messages;
  bridge::Bridge bridge(*automation, messages);
  const auto inputMethod = platform::createMecabInputMethod();  // the dictionary loads before timing
  reading::basImm32 ime(*inputMethod, 1);
  reading::KanjiToKana readings(ime);
  std::filesystem::current_path(bus.directory());

  std::vector<Figures> all;
  for (std::size_t units : {std::size_t{4000}, std::size_t{16000}, std::size_t{32767}}) {
    units = std::min(units, slice.size());
    // Not between the halves of a surrogate pair.
    if (units < slice.size() && slice[units] >= 0xDC00 && slice[units] <= 0xDFFF) --units;
    std::u16string text = slice.substr(0, units);
    std::vector<double> fetch, scan, place, whole;
    for (int run = 0; run < runs; ++run) {
      office.closeAll();
      office.openText(text);
      office.selectAll();
      const auto start = Clock::now();
      const bridge::SelectionText selection = bridge.ID_getSelectionText();
      fetch.push_back(millisecondsSince(start));
      auto step = Clock::now();
      std::u16string myTag_Buff;
      engine::startTagText(myTag_Buff);
      engine::NoProgress progress;
      engine::scanText(selection.text, readings, progress, myTag_Buff);
      const engine::ExchangeFile exchangeFile = engine::saveText(myTag_Buff);
      scan.push_back(millisecondsSince(step));
      step = Clock::now();
      bridge.ID_setTagedText(exchangeFile.path());
      place.push_back(millisecondsSince(step));
      whole.push_back(millisecondsSince(start));
    }
    all.push_back({units, median(fetch), median(scan), median(place), median(whole)});
  }

  std::printf("automatic run over Writer, medians of %d runs\n", runs);
  std::printf(
      "| Selection | Fetch | Scan and save | Place | Whole run | Per character "
      "|\n|---|---|---|---|---|---|\n");
  for (const Figures& f : all) {
    std::printf("| %zu units | %.0f ms | %.0f ms | %.0f ms | %.0f ms | %.1f µs |\n", f.units, f.fetch, f.scan,
                f.place, f.whole, 1000 * f.whole / static_cast<double>(f.units));
  }
  const Figures& smallest = all.front();
  const Figures& largest = all.back();
  const auto perCharacter = [](double ms, std::size_t units) { return ms / static_cast<double>(units); };
  std::printf(
      "\nper character, %zu units against %zu: whole run %.2f, place %.2f (1.0 is linear; the goal is "
      "under 1.3)\n",
      largest.units, smallest.units,
      perCharacter(largest.whole, largest.units) / perCharacter(smallest.whole, smallest.units),
      perCharacter(largest.place, largest.units) / perCharacter(smallest.place, smallest.units));
  return 0;
}
