// Parsing orvanta-ruby's command line the way other Unix commands do: -o FILE, -oFILE,
// --output FILE, --output=FILE, bundled short options (-qo FILE), and -- before an input whose
// name starts with "-".
#include "cli/command_line.h"

#include <string_view>
#include <vector>

namespace orvanta::cli {

const char* const kUsage =
    "Usage: orvanta-ruby [OPTIONS] [INPUT]\n"
    "Puts ruby on every kanji run of a UTF-8 text (a byte-order mark at its start is dropped).\n"
    "By default writes InDesign Tagged Text in code page 932, the exchange file\n"
    "\"importTagText.txt\" in the current directory.\n"
    "\n"
    "  INPUT                 the text file to read; \"-\" or none reads standard input\n"
    "  -o, --output FILE     where to write; also -oFILE and --output=FILE; \"-\" writes to\n"
    "                        standard output. Default: ./importTagText.txt for the tagged\n"
    "                        formats, standard output for the others. The input file itself\n"
    "                        is refused. A file is written beside FILE and renamed over it\n"
    "                        when complete, so a failure leaves the old file as it was.\n"
    "                                       orvanta-ruby -o chapter1.txt chapter1.utf8\n"
    "  --format NAME         what to write (also --format=NAME):\n"
    "                          tagged          InDesign Tagged Text in code page 932 (default)\n"
    "                          tagged-unicode  the same as Unicode tagged text (<UNICODE-WIN>,\n"
    "                                          UTF-16LE with BOM): no <0x...> character tags\n"
    "                          html            UTF-8 HTML5: <ruby>漢字<rp>(</rp><rt>かんじ</rt>\n"
    "                                          <rp>)</rp></ruby>, each line a <p>, all escaped\n"
    "                          aozora          UTF-8 Aozora Bunko notation: ｜漢字《かんじ》\n"
    "                          text            UTF-8 text with readings in parentheses: 漢字(かんじ)\n"
    "                          json            JSON Lines: one object per line of the text with\n"
    "                                          its runs, offsets (code points) and readings\n"
    "                                              orvanta-ruby --format html -o out.html in.txt\n"
    "  --standalone          with --format html: a whole page, not a fragment\n"
    "                              orvanta-ruby --format html --standalone -o page.html in.txt\n"
    "  --extended-kanji      also put ruby on kanji that code page 932 does not class as\n"
    "                        kanji: every CJK ideograph (髙 﨑 𠮷, extensions A and B,\n"
    "                        compatibility ideographs), a variant read through its standard\n"
    "                        form (髙橋 たかはし); 々 ヶ continue a run (人々 ひとびと), 〆 and 〇\n"
    "                        stand in runs (〆切 しめきり, 二〇二四年), and variation selectors\n"
    "                        stay with their kanji. Off by default.\n"
    "                              orvanta-ruby --extended-kanji -o - names.txt\n"
    "  --no-extended-kanji   code page 932's kanji only, whatever the settings file says\n"
    "  --scope NAME          which words get ruby (also --scope=NAME):\n"
    "                          all       every kanji run (the default)\n"
    "                          grade-N   N from 1 to 6: each word that holds a kanji not\n"
    "                                    taught by the end of grade N of elementary school\n"
    "                                    (the 2020 allocation of 1,026 kanji to grades)\n"
    "                          joyo      each word that holds a kanji outside the 2,136\n"
    "                                    jōyō kanji\n"
    "                        The unit is the word: under joyo 語彙 gets ごい over the whole\n"
    "                        word, and of 国語辞典 only the words that need ruby get it. The\n"
    "                        grades come from KANJIDIC2 (kanjidic-xml); without it only the\n"
    "                        scope all is available.\n"
    "                              orvanta-ruby --scope grade-3 -o - in.txt\n"
    "  --first-only          with any scope, a word gets ruby at its first occurrence in the\n"
    "                        text only     orvanta-ruby --scope joyo --first-only -o - in.txt\n"
    "  --no-first-only       at every occurrence, whatever the settings file says\n"
    "  -q, --quiet           no progress bar and no notices, errors only. The bar (percentage\n"
    "                        and throughput) shows on standard error for long texts when it\n"
    "                        is a terminal.       orvanta-ruby -q in.txt\n"
    "  --                    ends the options: orvanta-ruby -- -draft.txt\n"
    "  Short options bundle as in other commands: -qo FILE is -q -o FILE.\n"
    "\n"
    "Readings come from the reverse conversion of the MeCab input method (IPAdic), one\n"
    "lookup per kanji run with its okurigana, unless the settings file or an option below\n"
    "says otherwise.\n"
    "  --contextual          read each kanji run as it stands in its sentence: the whole text\n"
    "                        is analysed once (今日は晴れ: こんにち or きょう by context)\n"
    "                              orvanta-ruby --contextual -o - in.txt\n"
    "  --per-run             read each kanji run alone with its okurigana (the default)\n"
    "  --user-dictionary FILE\n"
    "                        words with your readings, UTF-8 lines word<TAB>reading (坂本龍馬\n"
    "                        さかもとりょうま, 東海林 しょうじ). A word is kanji with or without\n"
    "                        kana; it enters the analysis as a word, as a name does: it wins\n"
    "                        where it stands as a word of its own and loses inside a longer\n"
    "                        word (光 ひかる reads 光は as ひかる, 日光 still as にっこう). Works\n"
    "                        with and without --contextual. Needs mecab-dict-index (mecab-utils).\n"
    "                              orvanta-ruby --user-dictionary names.tsv -o - in.txt\n"
    "  --no-user-dictionary  use no user dictionary, whatever the settings file names\n"
    "  --readings FILE       a fixed table instead of the input method, for tests and\n"
    "                        reproducible runs: UTF-8 lines text<TAB>reading, where text is\n"
    "                        exactly what the scanner asks (a kanji run with all the hiragana\n"
    "                        after it: 東京へ, not 東京); a text that the table does not hold\n"
    "                        gets an empty reading. Not a dictionary of words: see\n"
    "                        --user-dictionary.   orvanta-ruby --readings fixed.tsv -o - in.txt\n"
    "  The MeCab dictionary is looked for in the folder $ORVANTA_MECAB_DICDIR when set,\n"
    "  else where Debian's mecab-ipadic-utf8 installs it.\n"
    "\n"
    "Settings: the settings file that orvanta-ruby shares with the tool orvanta,\n"
    "$XDG_CONFIG_HOME/orvanta/settings.conf (~/.config/orvanta/settings.conf; on Windows\n"
    "%APPDATA%\\Orvanta\\settings.conf), holds\n"
    "\"key = value\" lines; # starts a comment line. Options override it.\n"
    "  reading-source = contextual | per-run      (--contextual, --per-run)\n"
    "  user-dictionary = FILE                     (--user-dictionary; relative to the file's\n"
    "                                             folder, or ~/...)\n"
    "  extended-kanji = yes | no                  (--extended-kanji, --no-extended-kanji)\n"
    "  scope = all | grade-N | joyo               (--scope)\n"
    "  first-only = yes | no                      (--first-only, --no-first-only)\n"
    "  A faulty file stops the command with FILE:LINE: reason.\n"
    "  --settings FILE       read FILE instead of the settings file\n"
    "  --no-settings         read no settings file\n"
    "\n"
    "  -h, --help            show this help and exit\n"
    "  --version             show the version and exit\n";

namespace {

// The short options: those that take a value, and the flags.
constexpr std::string_view kShortWithValue = "o";
constexpr std::string_view kShortFlags = "qh";

std::string longNameOf(char shortName) {
  switch (shortName) {
    case 'o':
      return "--output";
    case 'q':
      return "--quiet";
    default:
      return "--help";
  }
}

}  // namespace

// As getopt_long reads a command line: options and operands in any order; "--" ends the options;
// short options bundle ("-qo FILE", "-qoFILE"), the first that takes a value taking the rest of
// the word or else the next word; a long option's value follows "=" or comes as the next word.
// --help and --version win over everything else on the line, errors included.
Options parseOptions(int argc, char** argv) {
  Options options;
  std::vector<std::string> operands;
  std::optional<std::string> formatName;
  std::optional<UsageError> firstError;
  const std::vector<std::string> args(argv + 1, argv + argc);
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--") {
      operands.insert(operands.end(), args.begin() + static_cast<std::ptrdiff_t>(i) + 1, args.end());
      break;
    }
    if (arg == "-" || arg.empty() || arg[0] != '-') {
      operands.push_back(arg);
      continue;
    }
    // Each word becomes options as their long names, with a value where one was given.
    struct Given {
      std::string shown;  // as the user wrote it, for messages
      std::string name;   // the long name
      std::optional<std::string> value;
    };
    std::vector<Given> given;
    if (arg.starts_with("--")) {
      Given option{arg, arg, std::nullopt};
      if (const std::size_t equals = arg.find('='); equals != std::string::npos) {
        option.shown = option.name = arg.substr(0, equals);
        option.value = arg.substr(equals + 1);
      }
      given.push_back(std::move(option));
    } else {
      for (std::size_t at = 1; at < arg.size(); ++at) {
        const char letter = arg[at];
        const std::string shown = std::string("-") + letter;
        if (kShortWithValue.find(letter) != std::string_view::npos) {
          Given option{shown, longNameOf(letter), std::nullopt};
          if (at + 1 < arg.size()) option.value = arg.substr(at + 1);
          given.push_back(std::move(option));
          break;
        }
        if (kShortFlags.find(letter) == std::string_view::npos) {
          given.push_back(Given{shown, shown, std::nullopt});  // unknown: refused below
          break;
        }
        given.push_back(Given{shown, longNameOf(letter), std::nullopt});
      }
    }
    for (Given& option : given) {
      const auto value = [&]() -> std::optional<std::string> {
        if (option.value) return option.value;
        if (i + 1 < args.size()) return args[++i];
        if (!firstError) firstError = UsageError{option.shown + " needs a value"};
        return std::nullopt;
      };
      const auto flag = [&](bool& target) {
        if (option.value) {
          if (!firstError) firstError = UsageError{option.shown + " takes no value"};
          return;
        }
        target = true;
      };
      // One of two options that say the opposite (--contextual and --per-run): the last one given
      // holds, and both together are a usage error.
      const auto either = [&](auto& target, auto chosen, const char* clash) {
        bool unused = false;
        flag(unused);
        if (target && *target != chosen && !firstError) firstError = UsageError{clash};
        target = chosen;
      };
      const std::string& name = option.name;
      if (name == "--output") {
        if (auto v = value()) options.output = *v;
      } else if (name == "--format") {
        if (auto v = value()) formatName = *v;
      } else if (name == "--readings") {
        if (auto v = value()) options.readings = *v;
      } else if (name == "--user-dictionary") {
        if (auto v = value()) options.userDictionary = *v;
      } else if (name == "--no-user-dictionary") {
        flag(options.noUserDictionary);
      } else if (name == "--contextual" || name == "--per-run") {
        either(options.readingSource,
               name == "--contextual" ? reading::ReadingSourceKind::Contextual : reading::ReadingSourceKind::PerRun,
               "--contextual and --per-run cannot be used together");
      } else if (name == "--standalone") {
        flag(options.standalone);
      } else if (name == "--extended-kanji" || name == "--no-extended-kanji") {
        either(options.extendedKanji, name == "--extended-kanji",
               "--extended-kanji and --no-extended-kanji cannot be used together");
      } else if (name == "--scope") {
        if (auto v = value()) {
          const auto level = engine::scopeLevelNamed(*v);
          if (level) {
            options.scope = *level;
          } else if (!firstError) {
            firstError = UsageError{"unknown scope " + *v + " (one of " + std::string(engine::kScopeNames) + ")"};
          }
        }
      } else if (name == "--first-only" || name == "--no-first-only") {
        either(options.firstOnly, name == "--first-only", "--first-only and --no-first-only cannot be used together");
      } else if (name == "--settings") {
        if (auto v = value()) options.settingsFile = *v;
      } else if (name == "--no-settings") {
        flag(options.noSettings);
      } else if (name == "--quiet") {
        flag(options.quiet);
      } else if (name == "--help") {
        flag(options.help);
      } else if (name == "--version") {
        flag(options.version);
      } else if (!firstError) {
        firstError = UsageError{"unknown option " + option.shown};
      }
    }
  }
  if (options.help || options.version) return options;
  if (firstError) throw *firstError;
  if (operands.size() > 1) throw UsageError{"more than one INPUT given"};
  if (!operands.empty()) options.input = operands.front();
  if (formatName) {
    const auto format = engine::outputFormatNamed(*formatName);
    if (!format) {
      std::string names;
      for (const std::string_view known : engine::kOutputFormatNames)
        names += (names.empty() ? "" : ", ") + std::string(known);
      throw UsageError{"unknown format " + *formatName + " (one of " + names + ")"};
    }
    options.format = *format;
  }
  if (options.readings && options.readingSource == reading::ReadingSourceKind::Contextual) {
    throw UsageError{"--readings and --contextual cannot be used together"};
  }
  if (options.userDictionary && options.noUserDictionary) {
    throw UsageError{"--user-dictionary and --no-user-dictionary cannot be used together"};
  }
  if (options.settingsFile && options.noSettings) {
    throw UsageError{"--settings and --no-settings cannot be used together"};
  }
  if (options.readings && options.userDictionary) {
    throw UsageError{
        "--readings and --user-dictionary cannot be used together: the fixed table replaces the "
        "analyzer that reads the dictionary's words"};
  }
  if (options.standalone && options.format != engine::OutputFormat::Html) {
    throw UsageError{"--standalone needs --format html"};
  }
  return options;
}

}  // namespace orvanta::cli
