// orvanta-ruby: the automatic ruby run as a batch command, without a layout application.
// Reads UTF-8 text, scans it and writes the exchange file that the layout application places.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <iterator>
#include <memory>
#include <new>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/char_class.h"
#include "engine/exchange_file.h"
#include "engine/scanner.h"
#include "engine/table_reading_source.h"
#include "engine/tag_text.h"
#include "platform/files/atomic_file.h"
#include "platform/files/files.h"
#include "platform/ime/mecab_analyzer.h"
#include "platform/ime/system_input_method.h"
#include "platform/locale/utf.h"
#include "reading/basImm32.h"
#include "reading/contextual_reading_source.h"
#include "reading/kanji_to_kana.h"
#include "reading/user_dictionary_source.h"

namespace {

constexpr const char* kProgram = "orvanta-ruby";

constexpr const char* kUsage =
    "Usage: orvanta-ruby [OPTIONS] [INPUT]\n"
    "Puts ruby on every kanji run of a UTF-8 text and writes it as InDesign Tagged Text in\n"
    "code page 932 (the exchange file \"importTagText.txt\").\n"
    "\n"
    "  INPUT               the text file to read; \"-\" or none reads standard input\n"
    "  -o, --output PATH   where to write (default: ./importTagText.txt; \"-\" writes to\n"
    "                      standard output, byte for byte what the file would hold); the\n"
    "                      file is written beside PATH and renamed over it when complete, so\n"
    "                      a failure leaves the old file as it was\n"
    "\n"
    "Readings come from the reverse conversion of the MeCab input method (IPAdic), one\n"
    "lookup per kanji run with its okurigana, unless an option below says otherwise.\n"
    "  --contextual        read each kanji run as it stands in its sentence: the whole text\n"
    "                      is analysed once (今日は晴れ: こんにち or きょう by context)\n"
    "  --user-dictionary FILE\n"
    "                      readings of names and terms to use first, in UTF-8 lines\n"
    "                      text<TAB>reading (text: a kanji run with its okurigana as the\n"
    "                      scanner asks for it); other texts go to the input method\n"
    "  --readings FILE     take readings from a fixed table of UTF-8 lines text<TAB>reading\n"
    "                      instead of the input method; a text that the table does not\n"
    "                      hold gets an empty reading\n"
    "  The MeCab dictionary is looked for in the folder $ORVANTA_MECAB_DICDIR when set,\n"
    "  else where Debian's mecab-ipadic-utf8 installs it.\n"
    "\n"
    "  -h, --help          show this help and exit\n"
    "  --version           show the version and exit\n";

struct Options {
  std::string input = "-";
  std::optional<std::string> output;
  std::optional<std::string> readings;
  std::optional<std::string> userDictionary;
  bool contextual = false;
};

struct UsageError {
  std::string message;
};

Options parseOptions(int argc, char** argv) {
  Options options;
  bool inputSeen = false;
  const std::vector<std::string> args(argv + 1, argv + argc);
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    auto value = [&](const std::string& name) -> std::string {
      if (i + 1 >= args.size()) throw UsageError{name + " needs a value"};
      return args[++i];
    };
    if (arg == "-o" || arg == "--output") {
      options.output = value(arg);
    } else if (arg.rfind("--output=", 0) == 0) {
      options.output = arg.substr(9);
    } else if (arg == "--readings") {
      options.readings = value(arg);
    } else if (arg.rfind("--readings=", 0) == 0) {
      options.readings = arg.substr(11);
    } else if (arg == "--user-dictionary") {
      options.userDictionary = value(arg);
    } else if (arg.rfind("--user-dictionary=", 0) == 0) {
      options.userDictionary = arg.substr(18);
    } else if (arg == "--contextual") {
      options.contextual = true;
    } else if (arg == "--") {
      if (i + 2 != args.size() || inputSeen) throw UsageError{"expected one INPUT after --"};
      options.input = args[++i];
      inputSeen = true;
    } else if (arg.size() > 1 && arg[0] == '-' && arg != "-") {
      throw UsageError{"unknown option " + arg};
    } else {
      if (inputSeen) throw UsageError{"more than one INPUT given"};
      options.input = arg;
      inputSeen = true;
    }
  }
  if (options.readings && options.contextual) {
    throw UsageError{"--readings and --contextual cannot be used together"};
  }
  return options;
}

struct InputError {
  std::string message;
};

std::string readInput(const std::string& input) {
  std::ostringstream contents;
  if (input == "-") {
    contents << std::cin.rdbuf();
    return contents.str();
  }
  std::error_code ec;
  if (std::filesystem::is_directory(input, ec)) throw InputError{input + ": is a directory"};
  std::ifstream file(input, std::ios::binary);
  if (!file) throw InputError{input + ": cannot open the file (" + std::strerror(errno) + ")"};
  contents << file.rdbuf();
  if (file.bad()) throw InputError{input + ": cannot read the file"};
  return contents.str();
}

// The input method's reading of a text depends on the text alone, and a long text asks for the
// same kanji runs again and again: each distinct text is looked up once. The memory stays bounded
// by starting afresh when the table is full.
class RememberedReadings final : public orvanta::engine::ReadingSource {
 public:
  explicit RememberedReadings(orvanta::engine::ReadingSource& lookup) : lookup_(lookup) {}
  std::u16string reading(std::u16string_view text) override {
    if (const auto known = readings_.find(std::u16string(text)); known != readings_.end())
      return known->second;
    if (readings_.size() >= kMaxTexts) readings_.clear();
    std::u16string reading = lookup_.reading(text);
    readings_.emplace(text, reading);
    return reading;
  }

 private:
  static constexpr std::size_t kMaxTexts = 1 << 16;
  orvanta::engine::ReadingSource& lookup_;
  std::unordered_map<std::u16string, std::u16string> readings_;
};

// Where a piece of the text that starts at 0 may end, at `from` or after: just after a character
// that is neither kanji nor hiragana (the scanner has then closed every run) and is not the first
// half of a surrogate pair (whose two halves make one character tag).
std::size_t pieceEnd(std::u16string_view text, std::size_t from) {
  for (std::size_t i = from; i < text.size(); ++i) {
    const char16_t unit = text[i];
    if (orvanta::engine::classOf(unit) == orvanta::engine::CharClass::Other &&
        !(unit >= 0xD800 && unit <= 0xDBFF)) {
      return i + 1;
    }
  }
  return text.size();
}

// Scans the text a piece at a time and hands each piece of the document, encoded, to `write`.
// Pieces end where a scan of the whole text has no kanji or hiragana run open, so they make the
// same document as one scan, while only one piece of it is held at a time.
void scanAndEncode(std::u16string_view text, orvanta::engine::ReadingSource& source,
                   const std::function<void(std::string_view)>& write) {
  constexpr std::size_t kPieceUnits = 1 << 16;
  std::u16string myTag_Buff;
  orvanta::engine::startTagText(myTag_Buff);
  orvanta::engine::NoProgress progress;
  while (!text.empty()) {
    const std::size_t end = pieceEnd(text, std::min(kPieceUnits, text.size()) - 1);
    orvanta::engine::scanText(text.substr(0, end), source, progress, myTag_Buff);
    write(orvanta::engine::encodeTagText(myTag_Buff));
    myTag_Buff.clear();
    text.remove_prefix(end);
  }
}

// The reading sources of one run, in the order they are asked.
struct ReadingSources {
  std::unique_ptr<orvanta::platform::InputMethodApi> inputMethod;
  std::unique_ptr<orvanta::reading::basImm32> ime;
  std::unique_ptr<orvanta::engine::ReadingSource> kanjiToKana;
  std::unique_ptr<orvanta::engine::ReadingSource> main;
  std::optional<orvanta::engine::TableReadingSource> userDictionary;
  std::unique_ptr<orvanta::engine::ReadingSource> layered;

  orvanta::engine::ReadingSource& first() { return layered ? *layered : *main; }
};

int run(const Options& options) {
  ReadingSources sources;
  // The dictionary loads before anything is read, so that a missing one stops the command at once.
  if (options.contextual) {
    orvanta::platform::MecabAnalyzer::shared();
  } else if (!options.readings) {
    sources.inputMethod = orvanta::platform::createSystemInputMethod();
  }
  if (options.userDictionary) {
    sources.userDictionary = orvanta::engine::TableReadingSource::fromFile(*options.userDictionary);
  }

  const std::string inputName = options.input == "-" ? "standard input" : options.input;
  auto decoded = orvanta::platform::utf8ToUtf16(readInput(options.input));
  if (decoded.errorOffset) {
    throw InputError{inputName + ": invalid UTF-8 at byte offset " + std::to_string(*decoded.errorOffset)};
  }
  if (decoded.text.empty()) {
    std::cerr << kProgram << ": " << inputName << ": the text is empty; nothing written\n";
    return 0;
  }

  if (options.readings) {
    sources.main = std::make_unique<orvanta::engine::TableReadingSource>(
        orvanta::engine::TableReadingSource::fromFile(*options.readings));
  } else if (options.contextual) {
    sources.main = std::make_unique<orvanta::reading::ContextualReadingSource>(decoded.text);
  } else {
    sources.ime = std::make_unique<orvanta::reading::basImm32>(*sources.inputMethod,
                                                               orvanta::platform::batchInputWindow());
    sources.kanjiToKana = std::make_unique<orvanta::reading::KanjiToKana>(*sources.ime);
    sources.main = std::make_unique<RememberedReadings>(*sources.kanjiToKana);
  }
  if (sources.userDictionary) {
    sources.layered =
        std::make_unique<orvanta::reading::LayeredReadingSource>(*sources.userDictionary, *sources.main);
  }
  orvanta::engine::ReadingSource& source = sources.first();

  if (options.output && *options.output == "-") {
    scanAndEncode(decoded.text, source, [](std::string_view piece) {
      std::cout.write(piece.data(), static_cast<std::streamsize>(piece.size()));
    });
    std::cout.flush();
    if (!std::cout) throw InputError{"standard output: cannot write"};
  } else {
    // A named output may be a device or a FIFO (/dev/null, a pipe), written in place; the exchange
    // file at its fixed name is replaced whatever stands there.
    orvanta::engine::ExchangeFileWriter file(
        options.output ? std::filesystem::path(*options.output) : orvanta::engine::exchangeFilePath(),
        options.output ? orvanta::platform::TargetPolicy::WriteThroughSpecialFiles
                       : orvanta::platform::TargetPolicy::ReplaceName);
    scanAndEncode(decoded.text, source, [&file](std::string_view piece) { file.append(piece); });
    file.close();
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  orvanta::platform::removeTemporaryFilesOnSignal();
  orvanta::platform::useBinaryStandardStreams();
  try {
    for (int i = 1; i < argc; ++i) {
      const std::string arg = argv[i];
      if (arg == "--") break;
      if (arg == "-h" || arg == "--help") {
        std::cout << kUsage;
        return 0;
      }
      if (arg == "--version") {
        std::cout << kProgram << " 1.0.2\n";
        return 0;
      }
    }
    return run(parseOptions(argc, argv));
  } catch (const UsageError& error) {
    std::cerr << kProgram << ": " << error.message << "\nTry '" << kProgram << " --help'.\n";
    return 2;
  } catch (const InputError& error) {
    std::cerr << kProgram << ": " << error.message << "\n";
    return 1;
  } catch (const orvanta::Error& error) {
    std::cerr << kProgram << ": " << error.detail() << "\n";
    return 1;
  } catch (const std::bad_alloc&) {
    // The stack is unwound by now: the output's temporary file is removed, the old output intact.
    std::cerr << kProgram << ": out of memory; no file was written or changed\n";
    return 1;
  } catch (const std::exception& error) {
    std::cerr << kProgram << ": unexpected failure (" << error.what()
              << "); no file was written or changed\n";
    return 1;
  }
}
