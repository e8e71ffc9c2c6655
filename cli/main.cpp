// orvanta-ruby: the automatic ruby run as a batch command, without a layout application.
// Reads UTF-8 text, scans it once and writes the result in the chosen format: by default the
// exchange file that the layout application places.
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <iostream>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <string_view>

#include "cli/command_line.h"
#include "cli/progress_bar.h"
#include "engine/exchange_file.h"
#include "engine/output_format.h"
#include "engine/scanner.h"
#include "engine/table_reading_source.h"
#include "platform/files/atomic_file.h"
#include "platform/files/file_identity.h"
#include "platform/files/files.h"
#include "platform/ime/kanji_dictionary.h"
#include "platform/ime/mecab_analyzer.h"
#include "platform/ime/system_input_method.h"
#include "platform/locale/utf.h"
#include "reading/automatic_readings.h"
#include "reading/basImm32.h"
#include "reading/kanji_to_kana.h"
#include "reading/ruby_scope_data.h"
#include "reading/user_dictionary.h"
#include "settings/settings_file.h"

namespace {

using orvanta::cli::Options;
using orvanta::cli::UsageError;

constexpr const char* kProgram = "orvanta-ruby";

struct InputError {
  std::string message;
};

// The input, open: standard input, or the named file (closed at the end).
class Input {
 public:
  explicit Input(const std::string& input) {
    if (input == "-") {
      file_ = stdin;
      return;
    }
    std::error_code ec;
    if (std::filesystem::is_directory(input, ec)) throw InputError{input + ": is a directory"};
    file_ = std::fopen(input.c_str(), "rb");
    if (file_ == nullptr) throw InputError{input + ": cannot open the file (" + std::strerror(errno) + ")"};
    owned_ = true;
  }
  ~Input() {
    if (owned_) std::fclose(file_);
  }
  Input(const Input&) = delete;
  Input& operator=(const Input&) = delete;

  std::FILE* file() const { return file_; }
  // Every byte to the end; throws InputError naming `name` when the read fails.
  std::string readAll(const std::string& name) {
    // A regular file is read into storage of its size, in place; anything else grows as it comes.
    struct stat status {};
    std::size_t capacity = 1 << 16;
    if (::fstat(::fileno(file_), &status) == 0 && S_ISREG(status.st_mode) && status.st_size > 0) {
      capacity = static_cast<std::size_t>(status.st_size) + 1;  // the end is seen without growing
    }
    std::string bytes(capacity, '\0');
    std::size_t used = 0;
    errno = 0;
    while (const std::size_t n = std::fread(bytes.data() + used, 1, bytes.size() - used, file_)) {
      used += n;
      if (used == bytes.size()) bytes.resize(bytes.size() * 2);
    }
    bytes.resize(used);
    if (std::ferror(file_)) {
      throw InputError{name + ": cannot read the file" +
                       (errno != 0 ? " (" + std::string(std::strerror(errno)) + ")" : std::string())};
    }
    return bytes;
  }

 private:
  std::FILE* file_ = nullptr;
  bool owned_ = false;
};

// Editors on Windows start UTF-8 files with a byte-order mark; it is no character of the text.
std::string_view withoutByteOrderMark(std::string_view bytes) {
  return bytes.substr(0, 3) == "\xEF\xBB\xBF" ? bytes.substr(3) : bytes;
}

// Writing over the input would lose it: the output may not be the file being read, under any name
// (a link, another path) or none (standard input redirected from it). What is open is compared
// with what the output names, file by file, not name by name.
void refuseOutputOverInput(const Input& input, const std::filesystem::path& output) {
  const auto read = orvanta::platform::identityOfOpenFile(::fileno(input.file()));
  const auto written = orvanta::platform::identityOfPath(output);
  if (read && written && orvanta::platform::sameFile(*read, *written)) {
    throw InputError{orvanta::platform::pathToUtf8(output) +
                     ": is the input file; write the output elsewhere"};
  }
}

// A table (--readings, --user-dictionary) read with the notation of the chosen format refused in its
// texts; what it has to say (a text given twice) goes to standard error unless --quiet.
orvanta::engine::TableReadingSource readTable(const std::string& path, const Options& options) {
  const std::string_view format = orvanta::engine::kOutputFormatNames[static_cast<int>(options.format)];
  auto table = orvanta::engine::TableReadingSource::fromFile(
      path, {orvanta::engine::notationCharactersOf(options.format), format});
  if (!options.quiet) {
    for (const std::string& notice : table.notices())
      std::cerr << kProgram << ": " << path << ": " << notice << "\n";
  }
  return table;
}

// What the run reads with: the command line over the settings file over the command's defaults.
struct Choices {
  orvanta::reading::ReadingChoice reading;
  std::optional<std::filesystem::path> userDictionary;
};

Choices choicesOf(const Options& options) {
  orvanta::settings::Settings settings;
  if (!options.noSettings) {
    if (options.settingsFile) {
      std::error_code ec;
      if (!std::filesystem::exists(*options.settingsFile, ec)) {
        throw InputError{*options.settingsFile + ": no such settings file"};
      }
      settings = orvanta::settings::loadSettings(*options.settingsFile);
    } else if (const auto file = orvanta::settings::userSettingsFile(); !file.empty()) {
      settings = orvanta::settings::loadSettings(file);
    }
  }
  // The options over the settings file, the file over the defaults of the command.
  Choices choices;
  choices.reading = orvanta::settings::readingChoiceOf(settings, orvanta::reading::ReadingChoice{});
  choices.reading.source = options.readingSource.value_or(choices.reading.source);
  choices.reading.extendedKanji = options.extendedKanji.value_or(choices.reading.extendedKanji);
  choices.reading.scope.aboveLevel = options.scope.value_or(choices.reading.scope.aboveLevel);
  choices.reading.scope.firstOnly = options.firstOnly.value_or(choices.reading.scope.firstOnly);
  if (options.userDictionary) {
    choices.userDictionary = std::filesystem::path(*options.userDictionary);
  } else if (!options.noUserDictionary) {
    choices.userDictionary = settings.userDictionary;
  }
  // A fixed table replaces the input method and the analyzer that the settings would choose.
  if (options.readings) {
    choices.reading.source = orvanta::reading::ReadingSourceKind::PerRun;
    choices.userDictionary.reset();
  }
  return choices;
}

// Variant kanji were met and the data that reads them is not installed: said once, as a notice.
void noticeMissingKanjiData(const Options& options) {
  const orvanta::platform::KanjiDictionary* kanji = orvanta::platform::KanjiDictionary::sharedIfLoaded();
  if (options.quiet || kanji == nullptr || kanji->missingFiles().empty()) return;
  std::string files;
  for (const std::string& file : kanji->missingFiles()) files += (files.empty() ? "" : ", ") + file;
  std::cerr << kProgram << ": variant kanji (such as 髙 﨑) were read as they stand: " << files
            << " is missing (install kanjidic-xml and unicode-data)\n";
}

int run(const Options& options) {
  const Choices choices = choicesOf(options);
  const bool contextual = choices.reading.source == orvanta::reading::ReadingSourceKind::Contextual;
  // The dictionaries load before anything is read, so that a missing one stops the command at once.
  if (contextual || choices.userDictionary) orvanta::platform::MecabAnalyzer::shared();
  // A scope needs the school grades of the kanji, and the JSON output gives them when they are there.
  const orvanta::engine::KanjiLevels* levels = nullptr;
  if (choices.reading.scope.aboveLevel > 0) {
    levels = &orvanta::reading::schoolLevels(choices.reading.scope.aboveLevel);
  } else if (options.format == orvanta::engine::OutputFormat::Json) {
    levels = orvanta::reading::schoolLevelsIfInstalled();
    if (levels == nullptr && !options.quiet) {
      std::cerr << kProgram << ": the runs have no \"grade\": "
                << orvanta::platform::KanjiDictionary::sharedGrades().kanjidic2Path()
                << " is missing (install kanjidic-xml)\n";
    }
  }
  std::unique_ptr<orvanta::platform::InputMethodApi> inputMethod;
  if (!contextual && !options.readings) {
    // Each run takes the first candidate of its list only.
    inputMethod = orvanta::platform::createSystemInputMethod(orvanta::platform::CandidateList::FirstOnly);
  }
  if (choices.userDictionary) {
    const std::string name = orvanta::platform::pathToUtf8(*choices.userDictionary);
    const std::string_view format = orvanta::engine::kOutputFormatNames[static_cast<int>(options.format)];
    auto dictionary = orvanta::reading::loadUserDictionary(
        *choices.userDictionary, {orvanta::engine::notationCharactersOf(options.format), format});
    if (!options.quiet) {
      for (const std::string& notice : dictionary.notices)
        std::cerr << kProgram << ": " << name << ": " << notice << "\n";
    }
    orvanta::reading::useUserDictionary(std::move(dictionary));
  }

  const bool toStandardOutput =
      options.output ? *options.output == "-" : !orvanta::engine::isTaggedText(options.format);
  Input input(options.input);
  std::filesystem::path outputPath;
  if (!toStandardOutput) {
    outputPath =
        options.output ? std::filesystem::path(*options.output) : orvanta::engine::exchangeFilePath();
    refuseOutputOverInput(input, outputPath);
  }

  const std::string inputName = options.input == "-" ? "standard input" : options.input;
  // The bytes are dropped once decoded: a long text is held once, as UTF-16.
  const auto decoded = [&] {
    const std::string bytes = input.readAll(inputName);
    const std::string_view text = withoutByteOrderMark(bytes);
    auto result = orvanta::platform::utf8ToUtf16(text);
    if (result.errorOffset) {
      // The offset counts the bytes of the file, the byte-order mark included.
      const std::size_t offset = *result.errorOffset + (bytes.size() - text.size());
      throw InputError{inputName + ": invalid UTF-8 at byte offset " + std::to_string(offset)};
    }
    return result;
  }();
  // An empty text still gives its result (the tagged document's header alone, an empty page), which
  // replaces the previous output like any other.
  if (decoded.text.empty() && !options.quiet) {
    std::cerr << kProgram << ": " << inputName << ": the text is empty; the output holds no text\n";
  }

  std::unique_ptr<orvanta::engine::ReadingSource> table;
  std::unique_ptr<orvanta::reading::basImm32> ime;
  std::unique_ptr<orvanta::reading::KanjiToKana> kanjiToKana;
  orvanta::engine::ReadingSource* perRun = nullptr;
  if (options.readings) {
    table = std::make_unique<orvanta::engine::TableReadingSource>(readTable(*options.readings, options));
    perRun = table.get();
  } else if (inputMethod) {
    ime = std::make_unique<orvanta::reading::basImm32>(*inputMethod, orvanta::platform::batchInputWindow());
    kanjiToKana = std::make_unique<orvanta::reading::KanjiToKana>(*ime);
    perRun = kanjiToKana.get();
  }
  // The input method's lookups of a long text run on every core, each with an input method of
  // its own, where the system's allows it.
  std::function<std::unique_ptr<orvanta::engine::ReadingSource>()> morePerRun;
  if (kanjiToKana) {
    morePerRun = []() -> std::unique_ptr<orvanta::engine::ReadingSource> {
      auto api = orvanta::platform::createSystemInputMethodForThread(orvanta::platform::CandidateList::FirstOnly);
      if (!api) return nullptr;
      return std::make_unique<orvanta::reading::KanjiToKanaOfItsOwn>(std::move(api),
                                                                      orvanta::platform::batchInputWindow());
    };
  }
  orvanta::reading::AutomaticReadings readings(decoded.text, choices.reading, perRun, morePerRun);

  std::optional<orvanta::engine::ExchangeFileWriter> file;
  orvanta::engine::ByteSink sink;
  // The system's reason for the first write to standard output that failed (a full disk, a closed
  // pipe), kept before later calls can change errno.
  int outputError = 0;
  if (toStandardOutput) {
    sink = [&outputError](std::string_view bytes) {
      std::cout.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
      if (!std::cout && outputError == 0) outputError = errno;
    };
  } else {
    // A named output may be a device or a FIFO (/dev/null, a pipe), written in place; the exchange
    // file at its fixed name is replaced whatever stands there.
    file.emplace(outputPath, options.output ? orvanta::platform::TargetPolicy::WriteThroughSpecialFiles
                                            : orvanta::platform::TargetPolicy::ReplaceName);
    sink = [&file](std::string_view bytes) { file->append(bytes); };
  }
  orvanta::engine::HtmlOptions html;
  html.standalone = options.standalone;
  // A file's name is bytes: one that is not UTF-8 is shown with U+FFFD for what cannot be read.
  html.title = orvanta::platform::utf8ToUtf16Replacing(
      options.input == "-" ? std::string(kProgram)
                           : std::filesystem::path(options.input).filename().string());
  const auto writer = orvanta::engine::makeFormatWriter(options.format, sink, html, levels);

  orvanta::cli::ProgressBar progress(stderr, !options.quiet && ::isatty(STDERR_FILENO) == 1);
  // A fixed table answers exactly the texts it holds, with nothing around it.
  orvanta::engine::ReadingSource& source = table ? *table : readings.source();
  orvanta::engine::scanText(decoded.text, source, progress, *writer, readings.scanOptions());
  writer->finish();
  progress.finish();
  noticeMissingKanjiData(options);

  if (file) {
    file->close();
  } else {
    errno = 0;
    std::cout.flush();
    if (!std::cout) {
      if (outputError == 0) outputError = errno;
      throw InputError{
          "standard output: cannot write" +
          (outputError != 0 ? " (" + std::string(std::strerror(outputError)) + ")" : std::string())};
    }
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  orvanta::platform::removeTemporaryFilesOnSignal();
  orvanta::platform::useBinaryStandardStreams();
  try {
    const Options options = orvanta::cli::parseOptions(argc, argv);
    if (options.help) {
      std::cout << orvanta::cli::kUsage;
      return 0;
    }
    if (options.version) {
      std::cout << kProgram << " 1.0.2\n";
      return 0;
    }
    return run(options);
  } catch (const UsageError& error) {
    std::cerr << kProgram << ": " << error.message << "\nTry '" << kProgram << " --help'.\n";
    return 2;
  } catch (const InputError& error) {
    std::cerr << kProgram << ": " << error.message << "\n";
    return 1;
  } catch (const orvanta::settings::SettingsError& error) {
    // FILE:LINE: reason, one line per fault, as editors take them.
    std::cerr << error.detail() << "\n"
              << kProgram << ": the settings file cannot be used; correct it, or run with --no-settings\n";
    return 2;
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
