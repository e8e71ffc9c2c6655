// orvanta-ruby's reading sources end to end: the input method by default, the user dictionary in
// front of it, the contextual mode, and the errors of each.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "platform/locale/cp932.h"
#include "platform/locale/utf.h"

namespace {

namespace fs = std::filesystem;

struct Outcome {
  int exitCode = -1;
  std::string out;  // the exchange file, decoded to UTF-8
  std::string raw;  // the bytes written
  std::string err;
};

std::string contentsOf(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

class ReadingOrvantaRubyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "orvanta-readings-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    directory_ = pattern;
  }
  void TearDown() override { fs::remove_all(directory_); }

  void write(const std::string& name, const std::string& bytes) {
    fs::create_directories((directory_ / name).parent_path());
    std::ofstream(directory_ / name, std::ios::binary) << bytes;
  }

  // Runs orvanta-ruby -o - on `text` (UTF-8) with `args`, in the temporary directory.
  Outcome run(std::vector<std::string> args, const std::string& text,
              std::optional<std::string> dictionaryDir = std::nullopt) {
    write("in.txt", text);
    const fs::path out = directory_ / ".stdout", err = directory_ / ".stderr";
    args.insert(args.begin(), {ORVANTA_RUBY, "-o", "-"});
    args.push_back("in.txt");
    const pid_t child = ::fork();
    if (child == 0) {
      std::vector<char*> argv;
      for (auto& arg : args) argv.push_back(arg.data());
      argv.push_back(nullptr);
      if (dictionaryDir) ::setenv("ORVANTA_MECAB_DICDIR", dictionaryDir->c_str(), 1);
      // The settings file is the one in the temporary directory's config/orvanta, if a test writes it.
      ::setenv("XDG_CONFIG_HOME", (directory_ / "config").c_str(), 1);
      for (const auto& [name, value] : environment_) ::setenv(name.c_str(), value.c_str(), 1);
      if (::chdir(directory_.c_str()) != 0) ::_exit(126);
      ::dup2(::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), 1);
      ::dup2(::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), 2);
      ::execv(argv[0], argv.data());
      ::_exit(127);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    Outcome outcome;
    outcome.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    outcome.raw = contentsOf(out);
    outcome.out = orvanta::platform::utf16ToUtf8(orvanta::platform::fromCp932(outcome.raw));
    outcome.err = contentsOf(err);
    return outcome;
  }

  fs::path directory_;
  std::vector<std::pair<std::string, std::string>> environment_;  // for the runs of orvanta-ruby
};

std::string ruby(const std::string& reading, const std::string& base) {
  return "<cRuby:1><cRubyString:" + reading + "><cMojiRuby:0>" + base + "<cRuby:><cRubyString:><cMojiRuby:>";
}

TEST_F(ReadingOrvantaRubyTest, ReadingsComeFromTheInputMethodUnlessTheUserKnowsBetter) {
  write("user.tsv", "# names\n東海林さんは\tとうかいりんさんは\n");
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::vector<std::string> rubies;
  };
  const Case cases[] = {
      {"input method", {}, {ruby("かんじ", "漢字"), ruby("よ", "読")}},
      {"user dictionary first",
       {"--user-dictionary", "user.tsv"},
       {ruby("とうかいりん", "東海林"), ruby("かんじ", "漢字")}},
      {"contextual", {"--contextual"}, {ruby("かんじ", "漢字"), ruby("よ", "読")}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Outcome outcome = run(c.args, "東海林さんは漢字を読む。\n");
    EXPECT_EQ(outcome.exitCode, 0) << outcome.err;
    for (const auto& expected : c.rubies)
      EXPECT_NE(outcome.out.find(expected), std::string::npos) << outcome.out;
  }
}

// A word of the user dictionary is a word of the analysis, per run and in context alike: a name
// wins where it stands as a word of its own and loses inside a longer word that the dictionary
// knows; a longer word of the user's wins over the shorter ones it holds.
TEST_F(ReadingOrvantaRubyTest, UserWordsAreWordsInBothModes) {
  write("names.tsv",
        "誠\tまこと\n学\tまなぶ\n光\tひかる\n一\tはじめ\n百目鬼\tどうめき\n"
        "山田\tさんだ\n坂本龍馬\tさかもとりょうま\n龍馬\tたつま\n坂本\tさかもと\n");
  const std::string text =
      "誠は誠実な人だ。学は大学に通う。光は日光へ行った。一は一番に来た。百目鬼さんに会った。"
      "山田は小山田さんと来た。坂本龍馬と龍馬。\n";
  struct Case {
    const char* what;
    std::string expected;
  };
  const Case cases[] = {
      {"a name alone, and the word that holds it", "誠(まこと)は誠実(せいじつ)な"},
      {"a name after a particle", "学(まなぶ)は大学(だいがく)に"},
      {"a name that is also a common noun", "光(ひかる)は日光(にっこう)へ"},
      {"a name that is also a numeral", "一(はじめ)は一番(いちばん)に"},
      {"a name only the user knows", "百目鬼(どうめき)さん"},
      {"the dictionary's longer name keeps its reading", "山田(さんだ)は小山田(おやまだ)さん"},
      {"the longest of the user's words", "坂本龍馬(さかもとりょうま)と龍馬(たつま)。"},
  };
  for (const std::vector<std::string>& mode :
       {std::vector<std::string>{}, std::vector<std::string>{"--contextual"}}) {
    std::vector<std::string> args = mode;
    args.insert(args.end(), {"--format", "text", "--user-dictionary", "names.tsv"});
    const Outcome outcome = run(args, text);
    ASSERT_EQ(outcome.exitCode, 0) << outcome.err;
    for (const auto& c : cases) {
      EXPECT_NE(outcome.raw.find(c.expected), std::string::npos)
          << c.what << (mode.empty() ? "" : ", in context") << ": " << outcome.raw;
    }
  }
  // Without the dictionary the engine reads these names otherwise.
  const Outcome plain = run({"--format", "text"}, text);
  EXPECT_EQ(plain.raw.find("どうめき"), std::string::npos) << plain.raw;
  EXPECT_EQ(plain.raw.find("さんだ"), std::string::npos) << plain.raw;
}

// --extended-kanji: runs with 々 ヶ 〆 〇, kanji outside code page 932's kanji rows (髙 﨑 德 瀨,
// read through their standard forms while the text keeps its own) and outside code page 932 (𠮷)
// are read in both modes; a kanji that nothing reads gets no ruby rather than ruby that repeats
// it, and a user word teaches it.
TEST_F(ReadingOrvantaRubyTest, ExtendedKanjiRunsAreReadInBothModes) {
  write("names.tsv", "𠮷野家\tよしのや\n");
  const std::string text =
      "佐々木さんと人々が関ヶ原へ。髙橋先生と﨑山さん、德永さんと瀨戸さん。〆切は二〇二四年、三ヶ月後。𠮷野家"
      "。\n";
  const std::string read =
      "佐々木(ささき)さんと人々(ひとびと)が関ヶ原(せきがはら)へ。髙橋先生(たかはしせんせい)と﨑山(さきやま)"
      "さん、"
      "德永(とくなが)さんと瀨戸(せと)さん。〆切(しめきり)は二〇二四年(にせんにじゅうよねん)、三ヶ月後("
      "さんかげつご)。";
  for (const char* mode : {"--extended-kanji", "--contextual"}) {
    SCOPED_TRACE(mode);
    std::vector<std::string> args = {"--format", "text", "--extended-kanji"};
    if (std::string(mode) == "--contextual") args.push_back(mode);
    Outcome outcome = run(args, text);
    ASSERT_EQ(outcome.exitCode, 0) << outcome.err;
    EXPECT_EQ(outcome.raw, read + "𠮷野家。\n");
    args.insert(args.end(), {"--user-dictionary", "names.tsv"});
    outcome = run(args, text);
    EXPECT_EQ(outcome.raw, read + "𠮷野家(よしのや)。\n");
  }
  // Without the option the runs end at those characters: 𠮷 stands outside the run 野家.
  const std::string plain = run({"--format", "text"}, text).raw;
  EXPECT_TRUE(
      plain.starts_with("佐(さ)々木(き)さんと人(ひと)々が関(せき)ヶ原(はら)へ。髙橋先生(はしせんせい)"))
      << plain;
}

// The settings file that orvanta-ruby shares with the tool chooses the reading source, the user
// dictionary (a path from the file's folder) and the kanji runs; each option overrides it.
TEST_F(ReadingOrvantaRubyTest, SettingsFileChoosesTheReadingsAndOptionsOverrideIt) {
  const std::string settingsFile = "config/orvanta/settings.conf";
  write("config/orvanta/names.tsv", "百目鬼\tどうめき\n");
  write("other.conf", "reading-source = contextual\n");
  const std::string text = "8時45分に髙橋さんと百目鬼さん。\n";
  struct Case {
    const char* what;
    std::string settings;
    std::vector<std::string> args;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {"no settings file: per run, code page 932's kanji",
       "",
       {},
       {"時(とき)", "髙橋(はし)", "百目鬼(どめき)"}},
      {"settings by the sentence, extended kanji, user dictionary",
       "# mine\nreading-source = contextual\nextended-kanji = yes\nuser-dictionary = names.tsv\n",
       {},
       {"8時(じ)45分(ふん)", "髙橋(たかはし)", "百目鬼(どうめき)"}},
      {"options override the file",
       "reading-source = contextual\nextended-kanji = yes\nuser-dictionary = names.tsv\n",
       {"--per-run", "--no-extended-kanji", "--no-user-dictionary"},
       {"時(とき)", "髙橋(はし)", "百目鬼(どめき)"}},
      {"another settings file",
       "extended-kanji = yes\n",
       {"--settings", "other.conf"},
       {"8時(じ)", "髙橋(はし)"}},
      {"no settings file read", "reading-source = contextual\n", {"--no-settings"}, {"時(とき)"}},
  };
  for (const auto& c : cases) {
    write(settingsFile, c.settings);
    std::vector<std::string> args = {"--format", "text"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const Outcome outcome = run(args, text);
    ASSERT_EQ(outcome.exitCode, 0) << c.what << ": " << outcome.err;
    for (const std::string& expected : c.expected) {
      EXPECT_NE(outcome.raw.find(expected), std::string::npos) << c.what << ": " << outcome.raw;
    }
  }
}

// A faulty settings file stops the command with FILE:LINE: reason for each fault, and changes
// nothing; --no-settings runs without it.
TEST_F(ReadingOrvantaRubyTest, FaultySettingsFileStopsTheCommandWithItsLines) {
  write("config/orvanta/settings.conf", "reading-source = contextual\nextended-kanji = maybe\nscope joyo\n");
  const std::string file = (directory_ / "config/orvanta/settings.conf").string();
  const Outcome outcome = run({}, "漢字\n");
  EXPECT_EQ(outcome.exitCode, 2);
  EXPECT_TRUE(outcome.err.starts_with(file + ":2: extended-kanji is yes or no, not \"maybe\"\n" + file +
                                      ":3: expected \"key = value\", found \"scope joyo\"\n"))
      << outcome.err;
  EXPECT_NE(outcome.err.find("--no-settings"), std::string::npos) << outcome.err;
  EXPECT_EQ(outcome.raw, "");
  EXPECT_EQ(run({"--no-settings", "--format", "text"}, "漢字\n").raw, "漢字(かんじ)\n");
  const Outcome missing = run({"--settings", "none.conf"}, "漢字\n");
  EXPECT_EQ(missing.exitCode, 1);
  EXPECT_NE(missing.err.find("none.conf: no such settings file"), std::string::npos) << missing.err;
}

TEST_F(ReadingOrvantaRubyTest, ReadingSourceErrorsStopTheRunWithOneLine) {
  fs::create_directory(directory_ / "broken");
  write("broken/sys.dic", "not a dictionary");
  write("broken/dicrc", "");
  write("letters.tsv", "山田\tyamada\n");
  write("kana.tsv", "東海林さん\tしょうじ\n");
  write("space.tsv", "山田 太郎\tやまだたろう\n");
  std::string longWord, longReading;
  for (int i = 0; i < 17; ++i) {
    longWord += "日本国";
    longReading += "にほんこく";
  }
  write("long.tsv", longWord + "\t" + longReading + "\n");
  write("names.tsv", "百目鬼\tどうめき\n");
  // A reading with a carriage return would end the ruby string's tag in the middle.
  write("cr.tsv", "# names\n\xE6\xBC\xA2\xE5\xAD\x97\t\xE3\x81\x8B\xE3\x82\x93\r\xE3\x81\x98\r\n");
  // Texts that could never be found in the text: a NUL in a name, the markup of the chosen format.
  write("nul.tsv",
        std::string("山田\t\xE3\x82\x84\xE3\x81\xBE\xE3\x81\xA0\n\xE6\x9D\xB1\0\xE4\xBA\xAC\t\xE3\x81\xA8\n",
                    29));
  write("markup.tsv", "《漢字\tかんじ\n");
  write("rule.tsv", "百目鬼\tどうめき\n後\tご\tのち\t+1=に next=述べる\n");
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::optional<std::string> dictionaryDir;
    int exitCode;
    std::string mentions;
  };
  const Case cases[] = {
      {"no dictionary", {}, "/nonexistent/ipadic", 1, "/nonexistent/ipadic"},
      {"no dictionary, contextual", {"--contextual"}, "/nonexistent/ipadic", 1, "/nonexistent/ipadic"},
      {"dictionary that does not load", {}, (directory_ / "broken").string(), 1, "broken"},
      {"missing user dictionary", {"--user-dictionary", "nope.tsv"}, std::nullopt, 1, "nope.tsv"},
      {"user word read in letters",
       {"--user-dictionary", "letters.tsv"},
       std::nullopt,
       1,
       "letters.tsv: 山田: the reading \"yamada\" is not kana"},
      {"user word whose reading drops its kana",
       {"--user-dictionary", "kana.tsv"},
       std::nullopt,
       1,
       "kana.tsv: 東海林さん: the reading \"しょうじ\" does not fit the kana written in the text"},
      {"user word too long",
       {"--user-dictionary", "long.tsv"},
       std::nullopt,
       1,
       "long.tsv: " + longWord + ": the text is longer than 50 characters"},
      {"user word with a space",
       {"--user-dictionary", "space.tsv"},
       std::nullopt,
       1,
       "space.tsv: 山田 太郎: the text holds a space"},
      {"fixed table and user dictionary together",
       {"--readings", "t.tsv", "--user-dictionary", "kana.tsv"},
       std::nullopt,
       2,
       "--user-dictionary"},
      {"control character in a user dictionary's reading",
       {"--user-dictionary", "cr.tsv"},
       std::nullopt,
       1,
       "cr.tsv: line 2: the reading holds the control character U+000D"},
      {"control character in a fixed table's reading",
       {"--readings", "cr.tsv"},
       std::nullopt,
       1,
       "cr.tsv: line 2: the reading holds the control character U+000D"},
      {"NUL in a user dictionary's word",
       {"--user-dictionary", "nul.tsv"},
       std::nullopt,
       1,
       "nul.tsv: line 2: the text holds the control character U+0000"},
      {"the Aozora notation in a fixed table's text",
       {"--format", "aozora", "--readings", "markup.tsv"},
       std::nullopt,
       1,
       "markup.tsv: line 1: the text holds \"《\", which --format aozora writes as its notation"},
      {"a user dictionary's rule that cannot be read",
       {"--user-dictionary", "rule.tsv"},
       std::nullopt,
       1,
       "rule.tsv: line 2: the condition \"next=述べる\" does not start with a neighbour"},
      {"the Aozora notation in a user dictionary's word",
       {"--format", "aozora", "--user-dictionary", "markup.tsv"},
       std::nullopt,
       1,
       "markup.tsv: line 1: the text holds \"《\""},
      {"fixed table and context together",
       {"--readings", "t.tsv", "--contextual"},
       std::nullopt,
       2,
       "--contextual"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Outcome outcome = run(c.args, "漢字\n", c.dictionaryDir);
    EXPECT_EQ(outcome.exitCode, c.exitCode);
    EXPECT_EQ(outcome.out, "");
    EXPECT_NE(outcome.err.find(c.mentions), std::string::npos) << outcome.err;
    if (c.exitCode == 1) {
      EXPECT_EQ(std::count(outcome.err.begin(), outcome.err.end(), '\n'), 1) << outcome.err;
    }
  }
  // Without mecab-dict-index the user dictionary cannot be compiled: said in one line, and the
  // private folder it would have been compiled in is not left behind.
  environment_ = {{"ORVANTA_MECAB_DICT_INDEX", ""}};
  const Outcome noCompiler = run({"--user-dictionary", "names.tsv"}, "漢字\n");
  EXPECT_EQ(noCompiler.exitCode, 1);
  EXPECT_EQ(noCompiler.err,
            "orvanta-ruby: mecab-dict-index not found (install mecab-utils); it compiles the user "
            "dictionary\n");
}

// Variant kanji are read through standard forms from Debian's data; without the data a text that
// holds one says so once, and the kanji is read as it stands.
TEST_F(ReadingOrvantaRubyTest, MissingKanjiDataIsANotice) {
  environment_ = {{"ORVANTA_KANJIDIC2", "/nonexistent/kanjidic2.xml.gz"}, {"ORVANTA_UNICODE_DATA", ""}};
  const Outcome outcome = run({"--extended-kanji", "--format", "text"}, "髙橋さんと髙木さん。\n");
  EXPECT_EQ(outcome.exitCode, 0) << outcome.err;
  EXPECT_EQ(outcome.raw, "髙橋さんと髙木さん。\n");
  EXPECT_EQ(outcome.err,
            "orvanta-ruby: variant kanji (such as 髙 﨑) were read as they stand: "
            "/nonexistent/kanjidic2.xml.gz is missing (install kanjidic-xml and unicode-data)\n");
  EXPECT_EQ(run({"--extended-kanji", "--format", "text", "-q"}, "髙橋さん。\n").err, "");
  // A text without such a kanji does not need the data.
  EXPECT_EQ(run({"--extended-kanji", "--format", "text"}, "高橋さん。\n").err, "");
}

// A word given on two lines: the later one wins, and the run says which, once per word, unless
// --quiet.
TEST_F(ReadingOrvantaRubyTest, AWordGivenTwiceSaysWhichLineWins) {
  write("twice.tsv", "漢字\tかんじ\n# again\n漢字\tおとこな\n");
  for (const std::string option : {"--readings", "--user-dictionary"}) {
    SCOPED_TRACE(option);
    const Outcome outcome = run({option, "twice.tsv", "--format", "text"}, "漢字\n");
    EXPECT_EQ(outcome.exitCode, 0) << outcome.err;
    EXPECT_EQ(outcome.err, "orvanta-ruby: twice.tsv: line 3: 漢字 is also on line 1; line 3 wins\n");
    EXPECT_EQ(outcome.raw, "漢字(おとこな)\n");
    EXPECT_EQ(run({option, "twice.tsv", "--format", "text", "--quiet"}, "漢字\n").err, "");
  }
}

namespace scopes {

// 国語 (grade 2) 辞典 (grade 4) 語彙 (彙: jōyō, secondary school) 学校 (grade 1) 遊 (grade 3)
// 蝶 (outside the jōyō list) 捕 (jōyō, secondary school).
const std::string kText = "国語辞典と語彙。学校で遊ぶ。蝶を捕まえる。語彙の辞典、蝶。\n";

}  // namespace scopes

// Each scope gives ruby to the words that hold a kanji beyond it, the whole word and only that word
// of a run, okurigana outside; --first-only once per word. Both reading sources split alike.
TEST_F(ReadingOrvantaRubyTest, ScopesPutRubyOnTheWordsThatNeedIt) {
  struct Case {
    std::vector<std::string> args;
    std::string expected;
  };
  const Case cases[] = {
      {{},
       "国語辞典(こくごじてん)と語彙(ごい)。学校(がっこう)で遊(あそ)ぶ。蝶(ちょう)を捕(つか)まえる。"
       "語彙(ごい)の辞典(じてん)、蝶(ちょう)。\n"},
      {{"--scope", "all", "--first-only"},
       "国語(こくご)辞典(じてん)と語彙(ごい)。学校(がっこう)で遊(あそ)ぶ。蝶(ちょう)を捕(つか)まえる。"
       "語彙の辞典、蝶。\n"},
      {{"--scope", "grade-1"},
       "国語(こくご)辞典(じてん)と語彙(ごい)。学校で遊(あそ)ぶ。蝶(ちょう)を捕(つか)まえる。"
       "語彙(ごい)の辞典(じてん)、蝶(ちょう)。\n"},
      {{"--scope=grade-3"},
       "国語辞典(じてん)と語彙(ごい)。学校で遊ぶ。蝶(ちょう)を捕(つか)まえる。"
       "語彙(ごい)の辞典(じてん)、蝶(ちょう)。\n"},
      {{"--scope", "grade-6", "--first-only"},
       "国語辞典と語彙(ごい)。学校で遊ぶ。蝶(ちょう)を捕(つか)まえる。語彙の辞典、蝶。\n"},
      {{"--scope", "joyo"}, "国語辞典と語彙。学校で遊ぶ。蝶(ちょう)を捕まえる。語彙の辞典、蝶(ちょう)。\n"},
      {{"--scope", "joyo", "--first-only"},
       "国語辞典と語彙。学校で遊ぶ。蝶(ちょう)を捕まえる。語彙の辞典、蝶。\n"},
  };
  for (const char* source : {"--per-run", "--contextual"}) {
    for (const auto& c : cases) {
      std::vector<std::string> args = {"--no-settings", "--format", "text", source};
      args.insert(args.end(), c.args.begin(), c.args.end());
      const Outcome outcome = run(args, scopes::kText);
      SCOPED_TRACE(std::string(source) + " " + (c.args.empty() ? "" : c.args.front()));
      EXPECT_EQ(outcome.exitCode, 0) << outcome.err;
      EXPECT_EQ(outcome.raw, c.expected);
    }
  }
}

// Every format writes the same choice of ruby, and the JSON runs give the highest grade of their
// kanji: 1 to 6 the school grade, 7 jōyō of secondary school, 8 outside the jōyō list.
TEST_F(ReadingOrvantaRubyTest, EveryFormatHonoursTheScopeAndJsonGivesTheGrades) {
  const std::string text = "学校の蝶。\n";
  const auto utf16 = [](const std::string& utf8) {
    const std::u16string units = orvanta::platform::utf8ToUtf16(utf8).text;
    return std::string(reinterpret_cast<const char*>(units.data()), units.size() * 2);
  };
  struct Case {
    std::string format;
    std::string withRuby;  // 蝶 with its ruby, in the format's own bytes
  };
  const Case cases[] = {
      {"tagged", orvanta::platform::toCp932(u"<cRubyString:ちょう><cMojiRuby:0>蝶")},
      {"tagged-unicode", utf16("<cRubyString:ちょう><cMojiRuby:0>蝶")},
      {"html", "<ruby>蝶<rp>(</rp><rt>ちょう</rt><rp>)</rp></ruby>"},
      {"aozora", "蝶《ちょう》"},
      {"text", "蝶(ちょう)"},
      {"json", "\"base\":\"蝶\",\"reading\":\"ちょう\",\"grade\":8"},
  };
  for (const auto& c : cases) {
    const Outcome scoped = run({"--no-settings", "--scope", "grade-6", "--format", c.format}, text);
    EXPECT_EQ(scoped.exitCode, 0) << scoped.err;
    EXPECT_NE(scoped.raw.find(c.withRuby), std::string::npos) << c.format << ": " << scoped.raw;
    EXPECT_EQ(scoped.out.find("がっこう"), std::string::npos) << c.format << ": " << scoped.out;
    EXPECT_EQ(scoped.raw.find(utf16("がっこう")), std::string::npos) << c.format;
  }
  const Outcome json = run({"--no-settings", "--format", "json"}, "国語辞典と語彙を捕まえる学校の蝶。\n");
  EXPECT_EQ(json.raw,
            "{\"paragraph\":0,\"start\":0,\"runs\":["
            "{\"start\":0,\"length\":4,\"base\":\"国語辞典\",\"reading\":\"こくごじてん\",\"grade\":4},"
            "{\"start\":5,\"length\":2,\"base\":\"語彙\",\"reading\":\"ごい\",\"grade\":7},"
            "{\"start\":8,\"length\":1,\"base\":\"捕\",\"reading\":\"つか\",\"grade\":7},"
            "{\"start\":12,\"length\":2,\"base\":\"学校\",\"reading\":\"がっこう\",\"grade\":1},"
            "{\"start\":15,\"length\":1,\"base\":\"蝶\",\"reading\":\"ちょう\",\"grade\":8}],"
            "\"text\":\"国語辞典と語彙を捕まえる学校の蝶。\"}\n");
}

// The settings file's scope and first-only reach the run; options override them.
TEST_F(ReadingOrvantaRubyTest, SettingsFileChoosesTheScope) {
  write("config/orvanta/settings.conf", "scope = joyo\nfirst-only = yes\n");
  EXPECT_EQ(run({"--format", "text"}, "蝶と学校と蝶。\n").raw, "蝶(ちょう)と学校と蝶。\n");
  EXPECT_EQ(run({"--format", "text", "--no-first-only"}, "蝶と学校と蝶。\n").raw,
            "蝶(ちょう)と学校と蝶(ちょう)。\n");
  EXPECT_EQ(run({"--format", "text", "--scope", "all", "--no-first-only"}, "蝶と学校と蝶。\n").raw,
            "蝶(ちょう)と学校(がっこう)と蝶(ちょう)。\n");
}

// Without KANJIDIC2 no scope but all can be told: the command stops at once and writes nothing,
// whether the scope comes from the command line or the settings file; the JSON runs then have no
// grade, which a notice says.
TEST_F(ReadingOrvantaRubyTest, ScopesWithoutTheGradesAreRefused) {
  environment_ = {{"ORVANTA_KANJIDIC2", "/nonexistent/kanjidic2.xml.gz"}, {"ORVANTA_UNICODE_DATA", ""}};
  const std::string refusal =
      "orvanta-ruby: the scope grade-3 needs the school grades of the kanji from KANJIDIC2, and "
      "/nonexistent/kanjidic2.xml.gz cannot be read: install kanjidic-xml, or use the scope all\n";
  const Outcome option = run({"--scope", "grade-3"}, "蝶\n");
  EXPECT_EQ(option.exitCode, 1);
  EXPECT_EQ(option.err, refusal);
  EXPECT_EQ(option.raw, "");
  EXPECT_FALSE(fs::exists(directory_ / "importTagText.txt"));

  write("config/orvanta/settings.conf", "scope = grade-3\n");
  const Outcome settings = run({"--format", "text"}, "蝶\n");
  EXPECT_EQ(settings.exitCode, 1);
  EXPECT_EQ(settings.err, refusal);
  EXPECT_EQ(run({"--format", "text", "--scope", "all", "--first-only"}, "蝶と蝶\n").raw, "蝶(ちょう)と蝶\n");

  const Outcome json = run({"--no-settings", "--format", "json"}, "蝶\n");
  EXPECT_EQ(json.exitCode, 0) << json.err;
  EXPECT_EQ(json.raw,
            "{\"paragraph\":0,\"start\":0,\"runs\":[{\"start\":0,\"length\":1,\"base\":\"蝶\",\"reading\":"
            "\"ちょう\"}],\"text\":\"蝶\"}\n");
  EXPECT_EQ(json.err,
            "orvanta-ruby: the runs have no \"grade\": /nonexistent/kanjidic2.xml.gz is missing (install "
            "kanjidic-xml)\n");
}

TEST_F(ReadingOrvantaRubyTest, UnknownScopesAreUsageErrors) {
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"--scope", "grade-7"}, {"--scope=joyo2"}, {"--scope"}, {"--first-only", "--no-first-only"}}) {
    const Outcome outcome = run(args, "蝶\n");
    EXPECT_EQ(outcome.exitCode, 2) << args.front();
    EXPECT_EQ(outcome.raw, "");
  }
  EXPECT_NE(run({"--scope", "grade-7"}, "蝶\n")
                .err.find("unknown scope grade-7 (one of all, grade-1 … grade-6, joyo)"),
            std::string::npos);
}

}  // namespace
