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
    outcome.out = orvanta::platform::utf16ToUtf8(orvanta::platform::fromCp932(contentsOf(out)));
    outcome.err = contentsOf(err);
    return outcome;
  }

  fs::path directory_;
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

TEST_F(ReadingOrvantaRubyTest, ReadingSourceErrorsStopTheRunWithOneLine) {
  fs::create_directory(directory_ / "broken");
  write("broken/sys.dic", "not a dictionary");
  write("broken/dicrc", "");
  // A reading with a carriage return would end the ruby string's tag in the middle.
  write("cr.tsv", "# names\n\xE6\xBC\xA2\xE5\xAD\x97\t\xE3\x81\x8B\xE3\x82\x93\r\xE3\x81\x98\r\n");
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
}

}  // namespace
