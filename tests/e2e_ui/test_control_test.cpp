// The tests' control socket lives in orvanta-under-test alone: the program users run neither
// listens nor touches the path that ORVANTA_TEST_CONTROL names, and orvanta-under-test takes a
// path only when nothing is there, and at its end removes the socket it made and nothing else.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>

#include "tests/e2e/private_bus.h"
#include "tests/e2e_ui/control_client.h"

namespace orvanta::e2e {
namespace {

namespace fs = std::filesystem;

std::string contentsOf(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeFile(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

bool isSocket(const fs::path& path) {
  struct stat status {};
  return lstat(path.c_str(), &status) == 0 && S_ISSOCK(status.st_mode);
}

// A socket file that another program made (its listener closed again, as a crashed one leaves it).
void bindSocketAt(const fs::path& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  ASSERT_EQ(bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0) << std::strerror(errno);
  close(fd);
}

// The exit status once `tool` has ended, or -1 when it still runs after 15 seconds (then it is
// killed): a tool that does not refuse would otherwise hold the test until its time-out.
int statusAtEnd(ChildProcess& tool) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
  while (tool.running()) {
    if (std::chrono::steady_clock::now() >= deadline) return -1;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return tool.wait();
}

class TestControlTest : public ::testing::Test {
 protected:
  TestControlTest()
      : directory_(fs::temp_directory_path() / ("orvanta-control-" + std::to_string(getpid()))) {
    fs::remove_all(directory_);
    fs::create_directories(directory_ / "elsewhere");
  }
  ~TestControlTest() override { fs::remove_all(directory_); }

  // The tool's run with the control at `path`, the rest of the environment as the test's own.
  static ChildProcess start(const char* executable, const fs::path& path) {
    return ChildProcess({executable}, {"ORVANTA_TEST_CONTROL=" + path.string(), "QT_QPA_PLATFORM=offscreen"});
  }

  fs::path directory_;
};

// The name of the variable and the control's commands are not in the program at all; and started
// with the variable naming a file, it leaves that file as it is and opens no socket there.
TEST_F(TestControlTest, ProgramUsersRunHasNoControl) {
  const std::string program = contentsOf(ORVANTA_TOOL_EXECUTABLE);
  ASSERT_FALSE(program.empty());
  for (const char* trace : {"ORVANTA_TEST_CONTROL", "no control named", "is not a button or a list"}) {
    EXPECT_EQ(program.find(trace), std::string::npos) << trace;
  }

  const fs::path planted = directory_ / "planted";
  writeFile(planted, "the user's file");
  ChildProcess tool = start(ORVANTA_TOOL_EXECUTABLE, planted);
  // No sign of start-up is there to wait for: the program is given a while to do what the control
  // used to do within its first second (remove the file, listen there).
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
  while (std::chrono::steady_clock::now() < deadline && tool.running() &&
         contentsOf(planted) == "the user's file") {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  EXPECT_TRUE(tool.running());
  EXPECT_EQ(contentsOf(planted), "the user's file");
  EXPECT_FALSE(isSocket(planted));
}

// Whatever is at the path (a file, a link to a file elsewhere, a link to nothing, a folder, another
// program's socket), orvanta-under-test refuses to start and the thing stays as it was.
TEST_F(TestControlTest, PathThatExistsIsRefusedAndLeftAsItIs) {
  const fs::path target = directory_ / "elsewhere" / "target";
  writeFile(target, "kept");
  struct Case {
    const char* name;
    std::function<void(const fs::path&)> make;
    std::function<bool(const fs::path&)> unchanged;
  };
  const Case cases[] = {
      {"regular file", [](const fs::path& p) { writeFile(p, "kept"); },
       [](const fs::path& p) {
         return fs::is_regular_file(fs::symlink_status(p)) && contentsOf(p) == "kept";
       }},
      {"link to a file", [&](const fs::path& p) { fs::create_symlink(target, p); },
       [&](const fs::path& p) {
         return fs::is_symlink(p) && fs::read_symlink(p) == target && contentsOf(target) == "kept";
       }},
      {"dangling link", [&](const fs::path& p) { fs::create_symlink(directory_ / "nothing", p); },
       [&](const fs::path& p) { return fs::is_symlink(p) && !fs::exists(directory_ / "nothing"); }},
      {"folder", [](const fs::path& p) { fs::create_directory(p); },
       [](const fs::path& p) { return fs::is_directory(fs::symlink_status(p)); }},
      {"another program's socket", [](const fs::path& p) { bindSocketAt(p); },
       [](const fs::path& p) { return isSocket(p); }},
  };
  int number = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path path = directory_ / ("taken-" + std::to_string(++number));
    c.make(path);
    ChildProcess tool = start(ORVANTA_UNDER_TEST_EXECUTABLE, path);
    const int status = statusAtEnd(tool);
    EXPECT_TRUE(status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
    EXPECT_TRUE(c.unchanged(path));
  }
}

// The control answers on the socket it made; at the end it removes that socket, but a file that
// took the socket's place meanwhile stays.
TEST_F(TestControlTest, OwnSocketIsRemovedAtTheEndAndNothingElse) {
  for (const bool replaced : {false, true}) {
    SCOPED_TRACE(replaced ? "socket replaced by a file" : "socket in place");
    const fs::path path = directory_ / (replaced ? "replaced" : "control");
    ChildProcess tool = start(ORVANTA_UNDER_TEST_EXECUTABLE, path);
    {
      ToolControl control(path, tool);
      ASSERT_EQ(control.send("ping"), "ok");
      EXPECT_EQ(control.send("get Form2.Check1"), "ok 1");
      if (replaced) {
        fs::remove(path);
        writeFile(path, "someone else's");
      }
      ASSERT_EQ(control.send("close Form1"), "ok");
    }
    const int status = statusAtEnd(tool);
    EXPECT_TRUE(status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    if (replaced) {
      EXPECT_EQ(contentsOf(path), "someone else's");
    } else {
      EXPECT_FALSE(fs::exists(fs::symlink_status(path)));
    }
  }
}

}  // namespace
}  // namespace orvanta::e2e
