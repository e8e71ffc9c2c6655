// AtomicFile: the target is replaced whole or keeps its bytes, whatever stands at its name and
// however the write ends.
#include "platform/files/atomic_file.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

namespace orvanta::platform {
namespace {

namespace fs = std::filesystem;

std::string contentsOf(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

void write(const fs::path& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

std::vector<std::string> namesIn(const fs::path& directory) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(directory))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

mode_t permissionsOf(const fs::path& path) {
  struct stat status {};
  ::lstat(path.c_str(), &status);
  return status.st_mode & 07777;
}

class AtomicFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "orvanta-atomic-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    directory_ = pattern;
  }
  void TearDown() override {
    if (mounted_) ::umount2((directory_ / "small").c_str(), MNT_DETACH);
    fs::remove_all(directory_);
  }

  // A tmpfs of 64 KB at directory_/small, as a full disk; false where this process may not mount.
  bool mountSmallDisk() {
    fs::create_directory(directory_ / "small");
    mounted_ = ::mount("tmpfs", (directory_ / "small").c_str(), "tmpfs", 0, "size=64k") == 0;
    return mounted_;
  }

  fs::path directory_;
  bool mounted_ = false;
};

TEST_F(AtomicFileTest, ReplacesTheTargetWholeKeepingItsPermissions) {
  const fs::path target = directory_ / "out.txt";
  write(target, "old bytes, more of them than the new");
  ::chmod(target.c_str(), 0640);
  {
    AtomicFile file(target);
    file.write("new ");
    EXPECT_EQ(contentsOf(target), "old bytes, more of them than the new");  // untouched until commit
    file.write("bytes");
    file.commit();
  }
  EXPECT_EQ(contentsOf(target), "new bytes");
  EXPECT_EQ(permissionsOf(target), 0640u);
  EXPECT_EQ(namesIn(directory_), std::vector<std::string>{"out.txt"});
}

TEST_F(AtomicFileTest, NewFileHasTheModeOfANewFileUnderTheUmask) {
  const mode_t previous = ::umask(027);
  {
    AtomicFile file(directory_ / "new.txt");
    file.write("x");
    file.commit();
  }
  ::umask(previous);
  EXPECT_EQ(permissionsOf(directory_ / "new.txt"), 0640u);
}

TEST_F(AtomicFileTest, AWriteNotCommittedLeavesTheTargetAsItWas) {
  const fs::path target = directory_ / "out.txt";
  write(target, "old");
  {
    AtomicFile file(target);
    file.write("new");
    EXPECT_EQ(namesIn(directory_).size(), 2u);  // the target and the temporary file beside it
  }
  EXPECT_EQ(contentsOf(target), "old");
  EXPECT_EQ(namesIn(directory_), std::vector<std::string>{"out.txt"});
}

// A disk that fills up in the middle of the write: a 64 KB tmpfs where this process may mount one
// (root), and a file size limit (RLIMIT_FSIZE) everywhere. The write fails naming the target, the
// target keeps its bytes and no temporary file is left.
TEST_F(AtomicFileTest, AFailedWriteKeepsTheTargetAndRemovesTheTemporary) {
  struct Case {
    const char* name;
    const char* folder;
    std::function<void()> limit;  // run in the child before it writes
    const char* reason;
  };
  const Case cases[] = {
      {"tmpfs of 64 KB", "small", [] {}, "No space left on device"},
      {"file size limit", ".",
       [] {
         ::signal(SIGXFSZ, SIG_IGN);
         const rlimit limit{64 * 1024, 64 * 1024};
         ::setrlimit(RLIMIT_FSIZE, &limit);
       },
       "File too large"},
  };
  const bool smallDisk = mountSmallDisk();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (std::string(c.folder) == "small" && !smallDisk) {
      std::cerr << "skipped: " << c.name << " (this process may not mount a tmpfs)\n";
      continue;
    }
    const fs::path folder = directory_ / c.folder;
    const fs::path target = folder / "out.txt";
    write(target, "old");
    const fs::path report = directory_ / "report";
    const pid_t child = ::fork();
    if (child == 0) {
      c.limit();
      try {
        AtomicFile file(target);
        for (int i = 0; i < 64; ++i) file.write(std::string(4096, 'x'));
        file.commit();
        ::_exit(2);
      } catch (const FileWriteError& error) {
        write(report, error.detail());
        ::_exit(0);
      }
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the write did not fail";
    EXPECT_EQ(contentsOf(report), "cannot write " + target.string() + ": " + c.reason);
    EXPECT_EQ(contentsOf(target), "old");
    for (const std::string& name : namesIn(folder)) {
      EXPECT_TRUE(name == "out.txt" || name == "small" || name == "report") << name << " left behind";
    }
  }
}

// What stands at the name: a directory is refused; a link is replaced, and what it points to keeps
// its bytes; a FIFO is replaced without waiting for a reader. A device is written in place when the
// caller asks for that.
TEST_F(AtomicFileTest, WhatStandsAtTheNameIsReplacedNotFollowed) {
  fs::create_directory(directory_ / "folder");
  EXPECT_THROW(AtomicFile(directory_ / "folder"), FileWriteError);

  write(directory_ / "victim", "victim's bytes");
  fs::create_symlink(directory_ / "victim", directory_ / "link");
  ASSERT_EQ(::mkfifo((directory_ / "fifo").c_str(), 0644), 0);
  for (const char* name : {"link", "fifo"}) {
    AtomicFile file(directory_ / name);
    file.write(name);
    file.commit();
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(directory_ / name))) << name;
    EXPECT_EQ(contentsOf(directory_ / name), name);
  }
  EXPECT_EQ(contentsOf(directory_ / "victim"), "victim's bytes");

  AtomicFile null("/dev/null", TargetPolicy::WriteThroughSpecialFiles);
  EXPECT_TRUE(null.temporary().empty());
  null.write("into the device");
  null.commit();
  EXPECT_TRUE(fs::is_character_file("/dev/null"));
}

// SIGTERM in the middle of a write removes the temporary file; the target keeps its bytes.
TEST_F(AtomicFileTest, SignalRemovesTheTemporaryFile) {
  const fs::path target = directory_ / "out.txt";
  write(target, "old");
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const pid_t child = ::fork();
  if (child == 0) {
    removeTemporaryFilesOnSignal();
    AtomicFile file(target);
    file.write("half of it");
    ::write(ready[1], "r", 1);
    ::pause();
    ::_exit(2);
  }
  char byte = 0;
  ASSERT_EQ(::read(ready[0], &byte, 1), 1);
  EXPECT_EQ(namesIn(directory_).size(), 2u);
  ::kill(child, SIGTERM);
  int status = 0;
  ::waitpid(child, &status, 0);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM);
  EXPECT_EQ(contentsOf(target), "old");
  EXPECT_EQ(namesIn(directory_), std::vector<std::string>{"out.txt"});
  ::close(ready[0]);
  ::close(ready[1]);
}

}  // namespace
}  // namespace orvanta::platform
