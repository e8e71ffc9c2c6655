// orvanta-ruby as a user runs it: the real executable, in a temporary working directory, with its
// exit code, standard output, standard error and the files it leaves.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct Outcome {
  int exitCode = -1;
  std::string out;
  std::string err;
};

std::string contentsOf(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

void write(const fs::path& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

class OrvantaRubyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "orvanta-cli-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    directory_ = pattern;
  }
  void TearDown() override { fs::remove_all(directory_); }

  // Runs orvanta-ruby with `args` in the temporary directory, `input` on its standard input.
  Outcome run(const std::vector<std::string>& args, const std::string& input = "") {
    const fs::path in = directory_ / ".stdin", out = directory_ / ".stdout", err = directory_ / ".stderr";
    write(in, input);
    const pid_t child = ::fork();
    if (child == 0) {
      std::vector<char*> argv;
      std::string program = ORVANTA_RUBY;
      argv.push_back(program.data());
      std::vector<std::string> copies(args);
      for (auto& arg : copies) argv.push_back(arg.data());
      argv.push_back(nullptr);
      if (::chdir(directory_.c_str()) != 0) ::_exit(126);
      ::dup2(::open(in.c_str(), O_RDONLY), 0);
      ::dup2(::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), 1);
      ::dup2(::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), 2);
      ::execv(program.c_str(), argv.data());
      ::_exit(127);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    Outcome outcome;
    outcome.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    outcome.out = contentsOf(out);
    outcome.err = contentsOf(err);
    fs::remove(in), fs::remove(out), fs::remove(err);
    return outcome;
  }

  fs::path directory_;
};

const std::string kStart =
    "<SJIS-WIN>\r\n<Version:2.000000><FeatureSet:InDesign-Japanese><ColorTable:=<Black:COLOR:CMYK:"
    "Process:0.000000,0.000000,0.000000,1.000000>><ParaStyle:>";
const std::string kText = "私は東京へ行く。\n";  // UTF-8
// The keys are the texts the scanner asks for: a kanji run with its okurigana (particles included).
const std::string kTable = "私は\tわたしは\n東京へ\tとうきょうへ\n東京\tとうけい\n";
// 私は東京へ行く。LF with readings for 私は and 東京へ only, in code page 932.
const std::string kExpected = kStart +
                              "<cRuby:1><cRubyString:\x82\xED\x82\xBD\x82\xB5><cMojiRuby:0>\x8E\x84"
                              "<cRuby:><cRubyString:><cMojiRuby:>\x82\xCD"
                              "<cRuby:1><cRubyString:\x82\xC6\x82\xA4\x82\xAB\x82\xE5\x82\xA4><cMojiRuby:0>"
                              "\x93\x8C\x8B\x9E<cRuby:><cRubyString:><cMojiRuby:>\x82\xD6"
                              "<cRuby:1><cRubyString:><cMojiRuby:0>\x8D\x73<cRuby:><cRubyString:><cMojiRuby:>"
                              "\x82\xAD\x81\x42\n";

TEST_F(OrvantaRubyTest, WritesTheExchangeFileInTheCurrentDirectory) {
  write(directory_ / "in.txt", kText);
  write(directory_ / "t.tsv", kTable);
  const auto outcome = run({"--readings", "t.tsv", "in.txt"});
  EXPECT_EQ(outcome.exitCode, 0) << outcome.err;
  EXPECT_EQ(outcome.out, "");
  EXPECT_EQ(contentsOf(directory_ / "importTagText.txt"), kExpected);
}

TEST_F(OrvantaRubyTest, EveryInputAndOutputFormGivesTheSameBytes) {
  write(directory_ / "in.txt", kText);
  write(directory_ / "t.tsv", kTable);
  struct Case {
    std::vector<std::string> args;
    std::string input;
    std::string outputFile;  // empty: standard output
  };
  const Case cases[] = {
      {{"--readings", "t.tsv", "-o", "-", "in.txt"}, "", ""},
      {{"--readings=t.tsv", "-o", "-"}, kText, ""},
      {{"--readings", "t.tsv", "-o", "-", "-"}, kText, ""},
      {{"in.txt", "--readings", "t.tsv", "-o", "out.tt"}, "", "out.tt"},
      {{"--readings", "t.tsv", "--output=out2.tt", "--", "in.txt"}, "", "out2.tt"},
  };
  for (const auto& c : cases) {
    const auto outcome = run(c.args, c.input);
    EXPECT_EQ(outcome.exitCode, 0) << outcome.err;
    if (c.outputFile.empty()) {
      EXPECT_EQ(outcome.out, kExpected) << c.args[2];
    } else {
      EXPECT_EQ(outcome.out, "");
      EXPECT_EQ(contentsOf(directory_ / c.outputFile), kExpected) << c.outputFile;
    }
  }
  EXPECT_FALSE(fs::exists(directory_ / "importTagText.txt"));
}

TEST_F(OrvantaRubyTest, TextsMissingFromTheTableGetAnEmptyReading) {
  const auto outcome = run({"--readings", "/dev/null", "-o", "-"}, "本");
  EXPECT_EQ(outcome.exitCode, 0) << outcome.err;
  EXPECT_EQ(outcome.out,
            kStart + "<cRuby:1><cRubyString:><cMojiRuby:0>\x96\x7B<cRuby:><cRubyString:><cMojiRuby:>");
}

TEST_F(OrvantaRubyTest, ByDefaultReadingsComeFromTheInputMethod) {
  const auto outcome = run({"-o", "-"}, "本");
  EXPECT_EQ(outcome.exitCode, 0) << outcome.err;
  // ほん in code page 932.
  EXPECT_EQ(
      outcome.out,
      kStart +
          "<cRuby:1><cRubyString:\x82\xD9\x82\xF1><cMojiRuby:0>\x96\x7B<cRuby:><cRubyString:><cMojiRuby:>");
}

TEST_F(OrvantaRubyTest, EmptyInputWritesNothing) {
  const auto outcome = run({});
  EXPECT_EQ(outcome.exitCode, 0);
  EXPECT_EQ(outcome.out, "");
  EXPECT_NE(outcome.err.find("empty"), std::string::npos) << outcome.err;
  EXPECT_FALSE(fs::exists(directory_ / "importTagText.txt"));
}

struct ErrorCase {
  const char* what;
  std::vector<std::string> args;
  std::string input;
  int exitCode;
  std::string message;  // the part of the message that names the file and the problem
};

// Every rejected run leaves the output untouched: no exchange file appears in the current
// directory and an existing output file keeps its content.
TEST_F(OrvantaRubyTest, ErrorsNameTheFileAndWriteNothing) {
  write(directory_ / "in.txt", kText);
  write(directory_ / "t.tsv", kTable);
  write(directory_ / "bad.txt", "\xE6\xBC\xA2\xE5\xAD\n");
  write(directory_ / "bad.tsv", "漢字\tかんじ\nno tab\n");
  fs::create_directory(directory_ / "folder");
  const ErrorCase cases[] = {
      {"missing input", {"nope.txt"}, "", 1, "nope.txt: cannot open the file"},
      {"input is a directory", {"folder"}, "", 1, "folder: is a directory"},
      {"invalid UTF-8 in a file", {"bad.txt"}, "", 1, "bad.txt: invalid UTF-8 at byte offset 3"},
      {"invalid UTF-8 on standard input",
       {},
       "ab\xC0\xAF",
       1,
       "standard input: invalid UTF-8 at byte offset 2"},
      {"malformed table line", {"--readings", "bad.tsv", "in.txt"}, "", 1, "bad.tsv: line 2"},
      {"missing table", {"--readings", "nope.tsv", "in.txt"}, "", 1, "nope.tsv"},
      {"output in a missing folder", {"-o", "missing/out.tt", "in.txt"}, "", 1, "missing/out.tt"},
      {"output is a directory", {"-o", "folder", "in.txt"}, "", 1, "folder: it is a directory"},
      {"unknown option", {"--bogus", "in.txt"}, "", 2, "unknown option --bogus"},
      {"option without its value", {"in.txt", "-o"}, "", 2, "-o needs a value"},
      {"two inputs", {"in.txt", "in.txt"}, "", 2, "more than one INPUT"},
  };
  for (const auto& c : cases) {
    write(directory_ / "old.tt", "old");
    auto args = c.args;
    if (c.exitCode == 1 && std::find(args.begin(), args.end(), "-o") == args.end()) {
      // Once with the default output, once with an existing output file.
      const auto outcome = run(args, c.input);
      EXPECT_EQ(outcome.exitCode, c.exitCode) << c.what;
      EXPECT_FALSE(fs::exists(directory_ / "importTagText.txt")) << c.what;
      args.insert(args.begin(), {"-o", "old.tt"});
    }
    const auto outcome = run(args, c.input);
    EXPECT_EQ(outcome.exitCode, c.exitCode) << c.what;
    EXPECT_NE(outcome.err.find(c.message), std::string::npos) << c.what << ": " << outcome.err;
    EXPECT_TRUE(outcome.err.starts_with("orvanta-ruby: ")) << c.what << ": " << outcome.err;
    if (c.exitCode == 1) {
      EXPECT_EQ(std::count(outcome.err.begin(), outcome.err.end(), '\n'), 1) << c.what;
    }
    EXPECT_EQ(outcome.out, "") << c.what;
    EXPECT_EQ(contentsOf(directory_ / "old.tt"), "old") << c.what;
    EXPECT_FALSE(fs::exists(directory_ / "importTagText.txt")) << c.what;
  }
}

TEST_F(OrvantaRubyTest, HelpAndVersionPrintAndWriteNothing) {
  const auto help = run({"--help"});
  EXPECT_EQ(help.exitCode, 0);
  EXPECT_TRUE(help.out.starts_with("Usage: orvanta-ruby [OPTIONS] [INPUT]\n")) << help.out;
  for (const char* option : {"--readings", "-o", "--version"}) {
    EXPECT_NE(help.out.find(option), std::string::npos) << option;
  }
  EXPECT_EQ(run({"-h", "nope.txt"}).out, help.out);  // help wins over the rest

  const auto version = run({"--version"});
  EXPECT_EQ(version.exitCode, 0);
  EXPECT_TRUE(version.out.starts_with("orvanta-ruby ")) << version.out;
  EXPECT_EQ(std::count(version.out.begin(), version.out.end(), '\n'), 1) << version.out;
  EXPECT_FALSE(fs::exists(directory_ / "importTagText.txt"));
}

}  // namespace
