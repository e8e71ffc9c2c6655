// The exchange file where POSIX folders and mounts let a test plant what a hostile or full disk
// would: another user's link in a shared folder, a disk that fills up in the middle of the write.
#include <sys/mount.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "engine/exchange_file.h"
#include "engine/tag_text.h"
#include "tests/engine/exchange_file_fixture.h"

namespace orvanta::engine {
namespace {

namespace fs = std::filesystem;

// In a shared folder (sticky, world-writable, as /tmp), another user's link named like the exchange
// file: the run replaces the link with its own file and the file the link points to keeps its
// bytes. Where the link cannot be replaced (a normal user may not rename over another's file in a
// sticky folder) the run fails and writes nothing either.
TEST_F(ExchangeFileTest, PlantedLinkInASharedFolderIsReplacedNotFollowed) {
  const fs::path shared = directory_ / "shared";
  fs::create_directory(shared);
  fs::permissions(shared, fs::perms::all | fs::perms::sticky_bit);
  std::ofstream(directory_ / "victim") << "the victim's own bytes";
  fs::create_symlink(directory_ / "victim", shared / "importTagText.txt");
  if (::geteuid() == 0) {
    // The link belongs to another user, as it would.
    ASSERT_EQ(::lchown((shared / "importTagText.txt").c_str(), 65534, 65534), 0);
  }
  fs::current_path(shared);
  try {
    const std::string myPath = saveText(u"<ParaStyle:>本");
    EXPECT_EQ(myPath, (shared / "importTagText.txt").string());
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(myPath)));
    EXPECT_EQ(contentsOf(myPath), "<ParaStyle:>\x96\x7B");
  } catch (const ExchangeFileError& error) {
    EXPECT_NE(::geteuid(), 0u) << error.detail();
    EXPECT_NE(error.detail().find("Operation not permitted"), std::string::npos) << error.detail();
  }
  EXPECT_EQ(contentsOf(directory_ / "victim"), "the victim's own bytes");
  for (const auto& entry : fs::directory_iterator(shared)) {
    EXPECT_EQ(entry.path().filename(), "importTagText.txt") << "left behind";
  }
}

// A disk that fills up while the exchange file is written (a tmpfs of 64 KB, where this process
// may mount one): the previous exchange file keeps its bytes and no temporary file is left.
TEST_F(ExchangeFileTest, FullDiskKeepsThePreviousExchangeFile) {
  const fs::path small = directory_ / "small";
  fs::create_directory(small);
  if (::mount("tmpfs", small.c_str(), "tmpfs", 0, "size=64k") != 0) {
    GTEST_SKIP() << "this process may not mount a tmpfs";
  }
  fs::current_path(small);
  std::ofstream("importTagText.txt") << "the previous run";
  std::u16string myTag_Buff;
  startTagText(myTag_Buff);
  for (int i = 0; i < 40000; ++i) myTag_Buff += u"漢字";
  EXPECT_THROW(saveText(myTag_Buff), ExchangeFileError);
  EXPECT_EQ(contentsOf(small / "importTagText.txt"), "the previous run");
  std::size_t files = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator(small)) ++files;
  EXPECT_EQ(files, 1u);
  fs::current_path(directory_);
  ::umount2(small.c_str(), MNT_DETACH);
}

}  // namespace
}  // namespace orvanta::engine
