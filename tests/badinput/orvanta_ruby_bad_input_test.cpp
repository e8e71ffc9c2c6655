// orvanta-ruby given the inputs and places a user should not give it: each run ends with a clean
// exit code and one clear line, and leaves the user's files as they were.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/scanner.h"
#include "engine/table_reading_source.h"
#include "engine/tag_text.h"
#include "platform/locale/utf.h"

namespace orvanta {
namespace {

namespace fs = std::filesystem;

std::string contentsOf(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

void write(const fs::path& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

struct Outcome {
  int exitCode = -1;
  std::string out;
  std::string err;
};

class OrvantaRubyBadInputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "orvanta-bad-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    directory_ = pattern;
    write(directory_ / "t.tsv", "漢字\tかんじ\n漢字を\tかんじを\n書く\tかく\n");
  }
  void TearDown() override { fs::remove_all(directory_); }

  // Runs orvanta-ruby in `workingDirectory` with `args`; its output streams go to files of the
  // temporary directory.
  Outcome run(std::vector<std::string> args, const fs::path& workingDirectory) {
    const fs::path out = directory_ / ".stdout", err = directory_ / ".stderr";
    const pid_t child = ::fork();
    if (child == 0) {
      std::string program = ORVANTA_RUBY;
      std::vector<char*> argv{program.data()};
      for (auto& arg : args) argv.push_back(arg.data());
      argv.push_back(nullptr);
      ::dup2(::open("/dev/null", O_RDONLY), 0);
      ::dup2(::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), 1);
      ::dup2(::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), 2);
      if (::chdir(workingDirectory.c_str()) != 0) ::_exit(126);
      ::execv(program.c_str(), argv.data());
      ::_exit(127);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status), contentsOf(out),
            contentsOf(err)};
  }

  std::string path(const char* name) const { return (directory_ / name).string(); }

  fs::path directory_;
};

constexpr const char* kHeader =
    "<SJIS-WIN>\r\n<Version:2.000000><FeatureSet:InDesign-Japanese><ColorTable:=<Black:COLOR:CMYK:"
    "Process:0.000000,0.000000,0.000000,1.000000>><ParaStyle:>";

// NUL characters are text like any other: each reaches the exchange file as a character tag,
// since code page 932 has no NUL the layout application would keep.
TEST_F(OrvantaRubyBadInputTest, NulCharactersPassThroughAsCharacterTags) {
  write(directory_ / "nul.txt", std::string("\0漢字\0か", 11));
  const Outcome outcome = run({"--readings", path("t.tsv"), "-o", "-", path("nul.txt")}, directory_);
  EXPECT_EQ(outcome.exitCode, 0) << outcome.err;
  EXPECT_EQ(outcome.out,
            std::string(kHeader) +
                "<0x0000><cRuby:1><cRubyString:\x82\xa9\x82\xf1\x82\xb6><cMojiRuby:0>\x8a\xbf\x8e\x9a"
                "<cRuby:><cRubyString:><cMojiRuby:><0x0000>\x82\xa9");
}

// A 10 MB text without a line end is one paragraph of the exchange file, scanned whole.
TEST_F(OrvantaRubyBadInputTest, TenMegabyteSingleLineIsScannedWhole) {
  const std::string unit = "漢字を書く。";  // 18 bytes, two kanji runs
  std::string text;
  while (text.size() < 10 * 1024 * 1024) text += unit;
  write(directory_ / "line.txt", text);
  const Outcome outcome =
      run({"--readings", path("t.tsv"), "-o", path("out.tt"), path("line.txt")}, directory_);
  ASSERT_EQ(outcome.exitCode, 0) << outcome.err;
  const std::string written = contentsOf(directory_ / "out.tt");
  const std::string group =
      "<cRuby:1><cRubyString:\x82\xa9\x82\xf1\x82\xb6><cMojiRuby:0>\x8a\xbf\x8e\x9a"
      "<cRuby:><cRubyString:><cMojiRuby:>\x82\xf0"
      "<cRuby:1><cRubyString:\x82\xa9><cMojiRuby:0>\x8f\x91"
      "<cRuby:><cRubyString:><cMojiRuby:>\x82\xad\x81\x42";
  const std::size_t units = text.size() / unit.size();
  ASSERT_EQ(written.size(), std::string(kHeader).size() + units * group.size());
  EXPECT_TRUE(written.starts_with(std::string(kHeader) + group));
  EXPECT_TRUE(written.ends_with(group));
  EXPECT_EQ(std::count(written.begin(), written.end(), '\n'), 1);  // the header's line end alone
}

// A long text gives byte for byte the document of one scan of the whole text, with the readings
// from the same table: a long run of characters outside the BMP (each a surrogate pair that makes
// one character tag), then many lines.
TEST_F(OrvantaRubyBadInputTest, LongTextIsTheDocumentOfOneScan) {
  std::u16string text = u"x";
  while (text.size() < 80000) text += u"\U00020BB7";
  for (int line = 0; text.size() < 300000; ++line) {
    text += u"漢字を書く。<\\>\U00020BB7" + std::u16string(static_cast<std::size_t>(line % 7), u'字');
    text += line % 3 == 0 ? u"\r\n" : u"\n";
  }
  text += u"最後の漢字";
  write(directory_ / "lines.txt", platform::utf16ToUtf8(text));
  engine::TableReadingSource table = engine::TableReadingSource::fromFile(directory_ / "t.tsv");
  std::u16string myTag_Buff;
  engine::startTagText(myTag_Buff);
  engine::NoProgress progress;
  engine::scanText(text, table, progress, myTag_Buff);

  const Outcome outcome =
      run({"--readings", path("t.tsv"), "-o", path("out.tt"), path("lines.txt")}, directory_);
  ASSERT_EQ(outcome.exitCode, 0) << outcome.err;
  EXPECT_TRUE(contentsOf(directory_ / "out.tt") == engine::encodeTagText(myTag_Buff));
}

struct RefusedRun {
  const char* what;
  std::vector<std::string> args;  // "@name" stands for the temporary directory's file
  const char* workingDirectory;   // nullptr: the temporary directory
  std::string message;
};

// Input that does not decode, and places that cannot be written even by root (a directory that
// is not a file system of files, a kernel file that refuses writes): exit code 1, one line that
// names the place, nothing written, the files that exist unchanged.
TEST_F(OrvantaRubyBadInputTest, RefusedRunsSayWhyAndChangeNoFile) {
  write(directory_ / "in.txt", "漢字を書く");
  write(directory_ / "surrogate.txt", "漢\xED\xA0\x80字");  // U+D800 written as if it were a character
  write(directory_ / "overlong.txt", "\xC0\xBC");           // "<" in two bytes
  write(directory_ / "latin1.txt", "caf\xE9");
  const std::string version = contentsOf("/proc/version");
  const RefusedRun cases[] = {
      {"lone surrogate in UTF-8",
       {"@surrogate.txt"},
       nullptr,
       "surrogate.txt: invalid UTF-8 at byte offset 3"},
      {"overlong UTF-8", {"@overlong.txt"}, nullptr, "overlong.txt: invalid UTF-8 at byte offset 0"},
      {"Latin-1 text", {"@latin1.txt"}, nullptr, "latin1.txt: invalid UTF-8 at byte offset 3"},
      {"current directory that cannot be written",
       {"@in.txt"},
       "/proc",
       "cannot write /proc/importTagText.txt"},
      {"output that is a read-only kernel file",
       {"-o", "/proc/version", "@in.txt"},
       nullptr,
       "cannot write /proc/version"},
  };
  for (const RefusedRun& c : cases) {
    std::vector<std::string> args{"--readings", path("t.tsv")};
    for (const std::string& arg : c.args) args.push_back(arg.starts_with("@") ? path(arg.c_str() + 1) : arg);
    const Outcome outcome = run(args, c.workingDirectory ? fs::path(c.workingDirectory) : directory_);
    EXPECT_EQ(outcome.exitCode, 1) << c.what;
    EXPECT_TRUE(outcome.err.starts_with("orvanta-ruby: ")) << c.what << ": " << outcome.err;
    EXPECT_NE(outcome.err.find(c.message), std::string::npos) << c.what << ": " << outcome.err;
    EXPECT_EQ(std::count(outcome.err.begin(), outcome.err.end(), '\n'), 1) << c.what << ": " << outcome.err;
    EXPECT_EQ(outcome.out, "") << c.what;
    EXPECT_FALSE(fs::exists(directory_ / "importTagText.txt")) << c.what;
  }
  EXPECT_EQ(contentsOf("/proc/version"), version);
  EXPECT_EQ(contentsOf(directory_ / "in.txt"), "漢字を書く");
}

}  // namespace
}  // namespace orvanta
