// orvanta-ruby: the automatic ruby run as a batch command, without a layout application.
// Reads UTF-8 text, scans it and writes the exchange file that the layout application places.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "engine/exchange_file.h"
#include "engine/scanner.h"
#include "engine/table_reading_source.h"
#include "engine/tag_text.h"
#include "platform/locale/utf.h"

namespace {

constexpr const char* kProgram = "orvanta-ruby";

constexpr const char* kUsage =
    "Usage: orvanta-ruby [OPTIONS] [INPUT]\n"
    "Puts ruby on every kanji run of a UTF-8 text and writes it as InDesign Tagged Text in\n"
    "code page 932 (the exchange file \"importTagText.txt\").\n"
    "\n"
    "  INPUT               the text file to read; \"-\" or none reads standard input\n"
    "  -o, --output PATH   where to write (default: ./importTagText.txt; \"-\" writes to\n"
    "                      standard output, byte for byte what the file would hold)\n"
    "  --readings FILE     take readings from a fixed table of UTF-8 lines text<TAB>reading;\n"
    "                      a text that the table does not hold gets an empty reading\n"
    "  -h, --help          show this help and exit\n"
    "  --version           show the version and exit\n";

struct Options {
  std::string input = "-";
  std::optional<std::string> output;
  std::optional<std::string> readings;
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

int run(const Options& options) {
  const std::string inputName = options.input == "-" ? "standard input" : options.input;
  const std::string bytes = readInput(options.input);
  auto decoded = orvanta::platform::utf8ToUtf16(bytes);
  if (decoded.errorOffset) {
    throw InputError{inputName + ": invalid UTF-8 at byte offset " + std::to_string(*decoded.errorOffset)};
  }
  if (decoded.text.empty()) {
    std::cerr << kProgram << ": " << inputName << ": the text is empty; nothing written\n";
    return 0;
  }

  std::unique_ptr<orvanta::engine::ReadingSource> source;
  if (options.readings) {
    source = std::make_unique<orvanta::engine::TableReadingSource>(
        orvanta::engine::TableReadingSource::fromFile(*options.readings));
  } else {
    source = std::make_unique<orvanta::engine::TableReadingSource>();
  }

  std::u16string myTag_Buff;
  orvanta::engine::startTagText(myTag_Buff);
  orvanta::engine::NoProgress progress;
  orvanta::engine::scanText(decoded.text, *source, progress, myTag_Buff);

  if (options.output && *options.output == "-") {
    const std::string out = orvanta::engine::encodeTagText(myTag_Buff);
    std::cout.write(out.data(), static_cast<std::streamsize>(out.size()));
    std::cout.flush();
    if (!std::cout) throw InputError{"standard output: cannot write"};
  } else if (options.output) {
    orvanta::engine::writeTagText(myTag_Buff, *options.output);
  } else {
    orvanta::engine::saveText(myTag_Buff);
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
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
  }
}
