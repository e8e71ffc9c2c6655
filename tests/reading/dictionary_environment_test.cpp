// The compound dictionaries that the environment names, through orvanta-ruby as a user runs it:
// what is not a dictionary is refused with its reason, said once, and the run goes on without it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;

// exitCode stays -1 when the child did not exit normally or was stopped.
struct Outcome {
  int exitCode = -1;
  std::string out;
  std::string err;
};

// The whole file as raw bytes; a file that cannot be opened gives an empty string.
std::string contentsOf(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// Each search resumes one character after the last hit, so overlapping matches are counted too.
std::size_t occurrences(const std::string& text, const std::string& part) {
  std::size_t count = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

class DictionaryEnvironmentTest : public ::testing::Test {
 protected:
  // Builds one of each thing the cases name: a folder, a FIFO, an empty file, a one-entry SKK
  // dictionary, that dictionary twice over, and the input text.
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "orvanta-environment-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    fs::create_directory(dir_ / "folder");
    // The FIFO is never opened here; a run that opened it for reading would block until the
    // 60-second stop.
    ASSERT_EQ(::mkfifo((dir_ / "fifo").c_str(), 0600), 0);
    std::ofstream(dir_ / "empty");
    std::ofstream(dir_ / "once.txt") << ";; okuri-nasi entries.\nえんやす /円安/\n";
    std::ofstream(dir_ / "twice.txt")
        << ";; okuri-nasi entries.\nえんやす /円安/\n;; okuri-nasi entries.\nえんやす /円安/\n";
    std::ofstream(dir_ / "in.txt") << "円安が進む。\n";
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Runs orvanta-ruby --format text on in.txt with `environment`, in a cache folder of its own;
  // a run that does not end within 60 seconds is stopped and fails.
  Outcome run(const std::vector<std::pair<std::string, std::string>>& environment,
              const char* mode = nullptr) {
    // The child's stdout and stderr go to files in the test folder; they are read back after it
    // exits.
    const fs::path out = dir_ / ".stdout", err = dir_ / ".stderr";
    const pid_t child = ::fork();
    if (child == 0) {
      ::setenv("XDG_CACHE_HOME", (dir_ / "cache").c_str(), 1);
      for (const auto& [name, value] : environment) ::setenv(name.c_str(), value.c_str(), 1);
      // in.txt is given as a relative path, so the child must run in the test folder; 126 marks a
      // failed chdir, and 127 a failed exec.
      if (::chdir(dir_.c_str()) != 0) ::_exit(126);
      ::dup2(::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), 1);
      ::dup2(::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), 2);
      if (mode != nullptr) {
        ::execl(ORVANTA_RUBY, ORVANTA_RUBY, "--format", "text", mode, "in.txt", nullptr);
      } else {
        ::execl(ORVANTA_RUBY, ORVANTA_RUBY, "--format", "text", "in.txt", nullptr);
      }
      ::_exit(127);
    }
    int status = 0;
    // Polls every 100 ms, at most 600 times, which is the 60-second limit.
    for (int waited = 0; waited < 600 && ::waitpid(child, &status, WNOHANG) == 0; ++waited) ::usleep(100'000);
    Outcome outcome;
    // A child still running after the poll is killed and reaped, and the outcome is marked as
    // stopped.
    if (::waitpid(child, &status, WNOHANG) == 0) {
      ::kill(child, SIGKILL);
      ::waitpid(child, &status, 0);
      outcome.err = "(stopped after 60 seconds)";
      return outcome;
    }
    // A signal death also leaves -1, which fails the exit-code check.
    outcome.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    outcome.out = contentsOf(out);
    outcome.err = contentsOf(err);
    return outcome;
  }

  fs::path dir_;
};

TEST_F(DictionaryEnvironmentTest, WhatIsNotADictionaryIsRefusedWithItsReasonOnce) {
  const std::string folder = (dir_ / "folder").string(), fifo = (dir_ / "fifo").string(),
                    missing = (dir_ / "missing").string(), empty = (dir_ / "empty").string();
  const struct {
    const char* what;
    std::vector<std::pair<std::string, std::string>> environment;
    // Each expected stderr line, without the program prefix or the closing clause.
    std::vector<std::string> said;  // each line once
  } cases[] = {
      {"a folder",
       {{"ORVANTA_COMPOUND_DICTIONARY", folder}},
       {"ORVANTA_COMPOUND_DICTIONARY: " + folder + ": it is a directory, not a regular file"}},
      {"a FIFO",
       {{"ORVANTA_COMPOUND_DICTIONARY", fifo}},
       {"ORVANTA_COMPOUND_DICTIONARY: " + fifo + ": it is a FIFO, not a regular file"}},
      {"a missing file",
       {{"ORVANTA_COMPOUND_DICTIONARY", missing}},
       {"ORVANTA_COMPOUND_DICTIONARY: " + missing + ": no such file"}},
      {"a file without an entry",
       {{"ORVANTA_COMPOUND_DICTIONARY", empty}},
       {"ORVANTA_COMPOUND_DICTIONARY: " + empty + ": holds no word in SKK's dictionary format (UTF-8)"}},
      {"places: each file of the list",
       {{"ORVANTA_PLACE_DICTIONARIES",
         folder + ":" + fifo + ":" + missing + ":" + (dir_ / "once.txt").string()}},
       {"ORVANTA_PLACE_DICTIONARIES: " + folder + ": it is a directory, not a regular file",
        "ORVANTA_PLACE_DICTIONARIES: " + fifo + ": it is a FIFO, not a regular file",
        "ORVANTA_PLACE_DICTIONARIES: " + missing + ": no such file",
        "ORVANTA_PLACE_DICTIONARIES: " + (dir_ / "once.txt").string() +
            ": holds no name of a place in SKK's dictionary format (EUC-JP)"}},
      {"given names: a file without an entry",
       {{"ORVANTA_NAME_DICTIONARY", empty}},
       {"ORVANTA_NAME_DICTIONARY: " + empty + ": holds no given name in SKK's dictionary format (EUC-JP)"}},
      {"given names: a folder",
       {{"ORVANTA_NAME_DICTIONARY", folder}},
       {"ORVANTA_NAME_DICTIONARY: " + folder + ": it is a directory, not a regular file"}},
      {"an empty value: no dictionary, nothing to say", {{"ORVANTA_COMPOUND_DICTIONARY", ""}}, {}},
  };
  for (const auto& c : cases) {
    // Every case runs both per run and with --contextual.
    for (const char* mode : {static_cast<const char*>(nullptr), "--contextual"}) {
      SCOPED_TRACE(std::string(c.what) + (mode ? ", contextual" : ""));
      // Twice: the second run meets the index that the first one wrote.
      for (int time = 0; time < 2; ++time) {
        const Outcome outcome = run(c.environment, mode);
        EXPECT_EQ(outcome.exitCode, 0) << outcome.err;
        EXPECT_NE(outcome.out.find("進(すす)む"), std::string::npos) << outcome.out;
        for (const std::string& line : c.said) {
          // Each refusal appears once, wrapped as "orvanta-ruby: …; readings are made without it".
          EXPECT_EQ(occurrences(outcome.err, "orvanta-ruby: " + line + "; readings are made without it\n"),
                    1u)
              << outcome.err;
        }
        // The count of newlines equals the expected lines, so stderr holds nothing else; the empty
        // value must print nothing at all.
        EXPECT_EQ(occurrences(outcome.err, "\n"), c.said.size()) << outcome.err;
      }
    }
  }
}

// A dictionary concatenated with itself reads as the dictionary once: 円安 keeps its only reading.
TEST_F(DictionaryEnvironmentTest, EntriesGivenTwiceReadAsOnce) {
  // Both files must give the same output and leave stderr empty.
  for (const char* file : {"once.txt", "twice.txt"}) {
    SCOPED_TRACE(file);
    const Outcome outcome = run({{"ORVANTA_COMPOUND_DICTIONARY", (dir_ / file).string()}});
    EXPECT_EQ(outcome.exitCode, 0) << outcome.err;
    EXPECT_EQ(outcome.out, "円安(えんやす)が進(すす)む。\n");
    EXPECT_EQ(outcome.err, "");
  }
}

}  // namespace
