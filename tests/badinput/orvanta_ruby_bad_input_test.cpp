// orvanta-ruby given the inputs and places a user should not give it: each run ends with a clean
// exit code and one clear line, and leaves the user's files as they were.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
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
  void TearDown() override {
    if (mounted_) ::umount2((directory_ / "small").c_str(), MNT_DETACH);
    fs::remove_all(directory_);
  }

  // Runs orvanta-ruby in `workingDirectory` with `args`; its output streams go to files of the
  // temporary directory.
  Outcome run(std::vector<std::string> args, const fs::path& workingDirectory,
              const std::function<void()>& beforeExec = {}) {
    const pid_t child = start(std::move(args), workingDirectory, beforeExec);
    int status = 0;
    ::waitpid(child, &status, 0);
    return outcomeOf(status);
  }

  // Starts orvanta-ruby as run() does, with `beforeExec` run in the child (limits, signals).
  pid_t start(std::vector<std::string> args, const fs::path& workingDirectory,
              const std::function<void()>& beforeExec = {}) {
    const fs::path out = directory_ / ".stdout", err = directory_ / ".stderr";
    const pid_t child = ::fork();
    if (child == 0) {
      if (beforeExec) beforeExec();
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
    return child;
  }

  Outcome outcomeOf(int status) const {
    return {WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status),
            contentsOf(directory_ / ".stdout"), contentsOf(directory_ / ".stderr")};
  }

  // The names in `folder` other than the test's own files (inputs, tables, the child's output
  // streams): what a run left behind.
  std::vector<std::string> leftIn(const fs::path& folder) const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
      const std::string name = entry.path().filename().string();
      if (name == ".stdout" || name == ".stderr" || name == "small" || name.ends_with(".tsv")) continue;
      if (name.ends_with(".txt") && name != "importTagText.txt") continue;
      names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
  }

  std::string path(const char* name) const { return (directory_ / name).string(); }

  fs::path directory_;
  bool mounted_ = false;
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

// The output cannot be written whole (a disk that fills up: a 64 KB tmpfs where this process may
// mount one, and a file size limit everywhere): exit 1 naming the output and the reason, the
// previous output keeps its bytes, and no temporary file is left beside it.
TEST_F(OrvantaRubyBadInputTest, OutputThatCannotBeWrittenWholeKeepsItsBytes) {
  std::string text;
  while (text.size() < 256 * 1024) text += "漢字を書く。";
  write(directory_ / "big.txt", text);
  fs::create_directory(directory_ / "small");
  mounted_ = ::mount("tmpfs", (directory_ / "small").c_str(), "tmpfs", 0, "size=64k") == 0;
  struct Case {
    const char* name;
    const char* output;
    std::function<void()> limit;
    const char* reason;
  };
  const Case cases[] = {
      {"tmpfs of 64 KB", "small/out.tt", {}, "No space left on device"},
      {"file size limit of 64 KB", "out.tt",
       [] {
         ::signal(SIGXFSZ, SIG_IGN);
         const rlimit limit{64 * 1024, 64 * 1024};
         ::setrlimit(RLIMIT_FSIZE, &limit);
       },
       "File too large"},
      {"exchange file under a file size limit", nullptr,
       [] {
         ::signal(SIGXFSZ, SIG_IGN);
         const rlimit limit{64 * 1024, 64 * 1024};
         ::setrlimit(RLIMIT_FSIZE, &limit);
       },
       "File too large"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (!mounted_ && std::string_view(c.name).starts_with("tmpfs")) {
      std::cerr << "skipped: " << c.name << " (this process may not mount a tmpfs)\n";
      continue;
    }
    const fs::path output = directory_ / (c.output ? c.output : "importTagText.txt");
    write(output, "<SJIS-WIN>the previous output");
    std::vector<std::string> args{"--readings", path("t.tsv")};
    if (c.output) args.insert(args.end(), {"-o", output.string()});
    args.push_back(path("big.txt"));
    const Outcome outcome = run(args, directory_, c.limit);
    EXPECT_EQ(outcome.exitCode, 1);
    EXPECT_EQ(outcome.err, "orvanta-ruby: cannot write " + output.string() + ": " + c.reason + "\n");
    EXPECT_EQ(contentsOf(output), "<SJIS-WIN>the previous output");
    EXPECT_EQ(leftIn(output.parent_path()), std::vector<std::string>{output.filename().string()});
    fs::remove(output);
  }
}

// SIGTERM or SIGINT while the output is being written: the run ends by the signal, the previous
// output keeps its bytes and the temporary file is removed.
TEST_F(OrvantaRubyBadInputTest, SignalInTheMiddleOfTheWriteKeepsThePreviousOutput) {
  std::string text;
  while (text.size() < 4 * 1024 * 1024) text += "漢字を書く。";
  write(directory_ / "big.txt", text);
  const fs::path output = directory_ / "out.tt";
  for (const int signal : {SIGTERM, SIGINT}) {
    SCOPED_TRACE(signal == SIGTERM ? "SIGTERM" : "SIGINT");
    // The signal must land while the temporary file is being written. On a loaded machine the
    // poll below can miss that moment (the run already done, or the temporary already renamed),
    // so such an attempt proves nothing and is tried again.
    bool interrupted = false;
    for (int attempt = 0; attempt < 10 && !interrupted; ++attempt) {
      write(output, "<SJIS-WIN>the previous output");
      const pid_t child =
          start({"--readings", path("t.tsv"), "-o", output.string(), path("big.txt")}, directory_,
                // A test started in the background may inherit SIGINT ignored, and an ignored
                // signal stays ignored in orvanta-ruby.
                [signal] { ::signal(signal, SIG_DFL); });
      // Wait until the write has begun: a temporary file beside the output.
      bool writing = false;
      int status = 0;
      while (!writing && ::waitpid(child, &status, WNOHANG) == 0 && fs::file_size(output) == 29) {
        writing = leftIn(directory_).size() > 1;
      }
      if (!writing) {
        ::kill(child, SIGKILL);
        ::waitpid(child, &status, 0);
        continue;
      }
      ::kill(child, signal);
      ::waitpid(child, &status, 0);
      // Whenever the signal came, no temporary is left; the run ends by the signal unless it had
      // already ended.
      EXPECT_EQ(leftIn(directory_), std::vector<std::string>{"out.tt"});
      if (WIFSIGNALED(status)) {
        EXPECT_EQ(WTERMSIG(status), signal);
      }
      // The rename came before the signal: the new output is whole, and this attempt proves nothing.
      if (contentsOf(output) != "<SJIS-WIN>the previous output") continue;
      interrupted = true;
      EXPECT_TRUE(WIFSIGNALED(status));
    }
    EXPECT_TRUE(interrupted) << "no attempt could be interrupted while it wrote";
  }
}

// Out of memory (an address-space limit, with a text larger than it leaves room for): one line,
// exit 1, the previous output keeps its bytes.
TEST_F(OrvantaRubyBadInputTest, OutOfMemoryIsOneLineAndKeepsThePreviousOutput) {
#ifdef ORVANTA_SANITIZED
  GTEST_SKIP() << "the address sanitizer reserves more address space than any limit would leave";
#endif
  // The output formats write as the scan goes, so that no reading, however long, makes the run hold
  // the document: what outgrows the limit is the text itself, read and decoded.
  write(directory_ / "runs.txt", std::string(48 * 1024 * 1024, 'a'));
  const fs::path output = directory_ / "out.tt";
  write(output, "<SJIS-WIN>the previous output");
  const Outcome outcome =
      run({"-q", "--readings", path("t.tsv"), "-o", output.string(), path("runs.txt")}, directory_, [] {
        const rlimit limit{128ull * 1024 * 1024, 128ull * 1024 * 1024};
        ::setrlimit(RLIMIT_AS, &limit);
      });
  EXPECT_EQ(outcome.exitCode, 1);
  EXPECT_EQ(outcome.err, "orvanta-ruby: out of memory; no file was written or changed\n");
  EXPECT_EQ(contentsOf(output), "<SJIS-WIN>the previous output");
  EXPECT_EQ(leftIn(directory_), std::vector<std::string>{"out.tt"});
}

}  // namespace
}  // namespace orvanta
