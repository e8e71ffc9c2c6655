// The tool as a user meets it: the tool's windows on their own Xvfb display and the real
// orvanta-host on a private bus. The test selects text in the host, clicks the tool's controls
// through orvanta-under-test's control socket (ORVANTA_TEST_CONTROL) and reads the host's document.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "tests/e2e/private_bus.h"
#include "tests/e2e_ui/control_client.h"

namespace orvanta::e2e {
namespace {

std::vector<std::string> split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (true) {
    const std::size_t end = text.find(separator, start);
    parts.push_back(text.substr(start, end - start));
    if (end == std::string::npos) return parts;
    start = end + 1;
  }
}

std::string rubyEntry(int start, int length, const std::string& type, const std::string& string) {
  return "{\"start\": " + std::to_string(start) + ", \"length\": " + std::to_string(length) +
         ", \"type\": \"" + type + "\", \"string\": \"" + string + "\"}";
}

TEST(UiEndToEndTest, AutomaticRunAndManualMonoRubyReachTheHostsDocument) {
  const std::filesystem::path xvfb = findXvfb();
  if (xvfb.empty())
    GTEST_SKIP() << "Xvfb is not installed (Debian package xvfb); the windows cannot be shown";

  PrivateBus bus;
  HostProcess host(bus);
  BusClient client(bus);
  ASSERT_TRUE(client.control("OpenText", "s", "今日は東京へ行く").ok());

  XvfbDisplay display(xvfb);
  const std::filesystem::path socketPath = bus.directory() / "tool-control";
  ChildProcess tool(
      {ORVANTA_UNDER_TEST_EXECUTABLE},
      {"DISPLAY=" + display.display(), "QT_QPA_PLATFORM=xcb", "ORVANTA_TEST_CONTROL=" + socketPath.string(),
       "XDG_CONFIG_HOME=" + (bus.directory() / "config").string()});
  ToolControl control(socketPath, tool);
  ASSERT_EQ(control.send("ping"), "ok");

  // Form1: the automatic run over the whole text places the exchange file with the ruby.
  ASSERT_TRUE(client.control("SelectText", "ii", 0, 8).ok());
  ASSERT_EQ(control.send("click Form1.Command1"), "ok");
  std::string document = client.document();
  EXPECT_NE(document.find("\"text\": \"今日は東京へ行く\""), std::string::npos) << document;
  EXPECT_NE(document.find(rubyEntry(3, 2, "group", "とうきょう")), std::string::npos) << document;

  // Form2: fetch the readings of the selection, pick the second, untick group ruby, set it.
  ASSERT_TRUE(client.control("SelectText", "ii", 0, 2).ok());
  ASSERT_EQ(control.send("click Form2.Command1"), "ok");
  ASSERT_EQ(control.send("get Form2.Text1"), "ok 今日");
  const std::string list = control.send("get Form2.List1");
  ASSERT_EQ(list.rfind("ok ", 0), 0u) << list;
  const std::vector<std::string> entries = split(list.substr(3), '\t');  // current row, then the entries
  ASSERT_GE(entries.size(), 3u) << "the lookup of 今日 should give two readings or more: " << list;
  const std::string second = entries[2];

  ASSERT_EQ(control.send("click Form2.List1 1"), "ok");
  EXPECT_EQ(control.send("get Form2.Text2"), "ok " + second);
  ASSERT_EQ(control.send("get Form2.Check1"), "ok 1");
  ASSERT_EQ(control.send("click Form2.Check1"), "ok");
  ASSERT_EQ(control.send("get Form2.Check1"), "ok 0");
  ASSERT_EQ(control.send("click Form2.Command2"), "ok");

  document = client.document();
  EXPECT_NE(document.find(rubyEntry(0, 2, "mono", second)), std::string::npos) << document;
  EXPECT_NE(document.find(rubyEntry(3, 2, "group", "とうきょう")), std::string::npos)
      << "the ruby of the automatic run stays: " << document;
  EXPECT_TRUE(tool.running());
}

// A window's outer rectangle, or the screen's area for windows, from the control's answer
// "ok X Y WIDTH HEIGHT".
struct Box {
  int x = 0, y = 0, width = 0, height = 0;
  bool intersects(const Box& o) const {
    return x < o.x + o.width && o.x < x + width && y < o.y + o.height && o.y < y + height;
  }
  bool contains(const Box& o) const {
    return o.x >= x && o.y >= y && o.x + o.width <= x + width && o.y + o.height <= y + height;
  }
  bool operator==(const Box&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Box& box) {
  return out << box.width << "x" << box.height << "+" << box.x << "+" << box.y;
}

Box boxOf(const std::string& answer) {
  const std::vector<std::string> words = split(answer, ' ');
  if (words.size() != 5 || words[0] != "ok") throw std::runtime_error("not a rectangle: " + answer);
  return {std::stoi(words[1]), std::stoi(words[2]), std::stoi(words[3]), std::stoi(words[4])};
}

// Where a window stands once the window manager has framed and placed it: the same rectangle
// twice, 200 ms apart (a fixture's wait for the window manager, not a measurement).
Box settledPlace(ToolControl& control, const std::string& window) {
  Box last = boxOf(control.send("geometry " + window));
  for (int i = 0; i < 50; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    const Box now = boxOf(control.send("geometry " + window));
    if (now == last) return now;
    last = now;
  }
  return last;
}

// Runs `argv` to its end and gives its exit status.
int exitStatusOf(const std::vector<std::string>& argv, const std::vector<std::string>& environment) {
  ChildProcess process(argv, environment);
  const int status = process.wait();
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The three windows as a desktop program places them: the main window where the window manager
// (or Qt's -qwindowgeometry) puts it, the manual ruby window and the About window beside it, all
// on the screen and none over another, under a real window manager and without one.
TEST(UiEndToEndTest, TheWindowsOpenBesideTheMainWindowNoneOverAnother) {
  const std::filesystem::path xvfb = findXvfb();
  if (xvfb.empty())
    GTEST_SKIP() << "Xvfb is not installed (Debian package xvfb); the windows cannot be shown";
  struct Case {
    const char* name;
    bool windowManager;
    std::vector<std::string> toolArguments;
  };
  const Case cases[] = {
      {"without a window manager", false, {}},
      {"under openbox", true, {}},
      {"the main window in the screen's bottom right corner", false, {"-qwindowgeometry", "+960+900"}},
      {"under openbox, the main window at the screen's bottom", true, {"-qwindowgeometry", "+20+880"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    XvfbDisplay display(xvfb);
    const std::string displayVariable = "DISPLAY=" + display.display();
    std::optional<ChildProcess> windowManager;
    if (c.windowManager) {
      ASSERT_EQ(access("/usr/bin/openbox", X_OK), 0) << "openbox is not installed (Debian package openbox)";
      windowManager.emplace(std::vector<std::string>{"/usr/bin/openbox", "--sm-disable"},
                            std::vector<std::string>{displayVariable});
      // Ready once it answers for the desktops it manages.
      bool managing = false;
      for (int i = 0; i < 100 && !managing; ++i) {
        managing = exitStatusOf({"/usr/bin/xdotool", "get_num_desktops"}, {displayVariable}) == 0;
        if (!managing) std::this_thread::sleep_for(std::chrono::milliseconds(100));
      }
      ASSERT_TRUE(managing) << "openbox did not start on " << display.display();
    }
    char socketPattern[] = "/tmp/orvanta-places-XXXXXX";
    ASSERT_NE(mkdtemp(socketPattern), nullptr);
    const std::filesystem::path socketPath = std::filesystem::path(socketPattern) / "control";
    std::vector<std::string> argv = {ORVANTA_UNDER_TEST_EXECUTABLE};
    argv.insert(argv.end(), c.toolArguments.begin(), c.toolArguments.end());
    ChildProcess tool(argv,
                      {displayVariable, "QT_QPA_PLATFORM=xcb", "ORVANTA_TEST_CONTROL=" + socketPath.string(),
                       "DBUS_SESSION_BUS_ADDRESS=unix:path=" + std::string(socketPattern) + "/no-bus"});
    {
      ToolControl control(socketPath, tool);
      ASSERT_EQ(control.send("ping"), "ok");
      const Box screen = boxOf(control.send("screen"));
      const Box form1 = settledPlace(control, "Form1");
      const Box form2 = settledPlace(control, "Form2");
      ASSERT_EQ(control.send("click Form1.Command3"), "ok");
      const Box about = settledPlace(control, "AboutForm");
      EXPECT_TRUE(screen.contains(form1)) << form1 << " on " << screen;
      EXPECT_TRUE(screen.contains(form2)) << form2 << " on " << screen;
      EXPECT_TRUE(screen.contains(about)) << about << " on " << screen;
      EXPECT_FALSE(form2.intersects(form1))
          << "the manual window " << form2 << " over the main window " << form1;
      EXPECT_FALSE(about.intersects(form1))
          << "the About window " << about << " over the main window " << form1;
      EXPECT_FALSE(about.intersects(form2))
          << "the About window " << about << " over the manual window " << form2;
      control.send("close Form1");
    }
    tool.wait();
    std::filesystem::remove_all(socketPattern);
  }
}

// The settings file that the tool shares with orvanta-ruby reaches its automatic run. Without one,
// each kanji run is read in its sentence (8時 じ, 45分 ふん, where the run alone reads とき and ぶん),
// with the extended kanji's runs (髙橋 たかはし); the file may choose the per-run source instead, or
// a scope: with joyo and first-only only 蝶 (outside the jōyō list) gets ruby, where it first stands.
TEST(UiEndToEndTest, TheSettingsFileChoosesHowTheAutomaticRunReads) {
  const std::filesystem::path xvfb = findXvfb();
  if (xvfb.empty())
    GTEST_SKIP() << "Xvfb is not installed (Debian package xvfb); the windows cannot be shown";

  PrivateBus bus;
  HostProcess host(bus);
  BusClient client(bus);
  XvfbDisplay display(xvfb);
  const std::filesystem::path config = bus.directory() / "config";
  struct Case {
    const char* settings;  // the settings file, or null for none
    std::string text;
    int length;  // the text's length in UTF-16 units: the whole text is selected
    std::vector<std::string> present;
    std::vector<std::string> absent;
  };
  const Case cases[] = {
      {nullptr,
       "8時45分に家を出た。髙橋さん",
       15,
       {rubyEntry(1, 1, "group", "じ"), rubyEntry(4, 1, "group", "ふん"), rubyEntry(11, 2, "group", "たかはし")},
       {}},
      {"reading-source = per-run\nextended-kanji = no\n",
       "8時45分に家を出た。髙橋さん",
       15,
       {rubyEntry(1, 1, "group", "とき"), rubyEntry(4, 1, "group", "ぶん"), rubyEntry(12, 1, "group", "はし")},
       {}},
      {"scope = joyo\nfirst-only = yes\n",
       "学校の蝶と蝶",
       6,
       {rubyEntry(3, 1, "group", "ちょう")},
       {"がっこう", rubyEntry(5, 1, "group", "ちょう")}},
  };
  int run = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.settings == nullptr ? "no settings file" : c.settings);
    std::filesystem::create_directories(config / "orvanta");
    if (c.settings != nullptr) std::ofstream(config / "orvanta" / "settings.conf") << c.settings;
    ASSERT_TRUE(client.control("OpenText", "s", c.text.c_str()).ok());
    const std::filesystem::path socketPath = bus.directory() / ("tool-control-" + std::to_string(run++));
    ChildProcess tool({ORVANTA_UNDER_TEST_EXECUTABLE},
                      {"DISPLAY=" + display.display(), "QT_QPA_PLATFORM=xcb",
                       "ORVANTA_TEST_CONTROL=" + socketPath.string(), "XDG_CONFIG_HOME=" + config.string()});
    ToolControl control(socketPath, tool);
    ASSERT_EQ(control.send("ping"), "ok");
    ASSERT_TRUE(client.control("SelectText", "ii", 0, c.length).ok());
    ASSERT_EQ(control.send("click Form1.Command1"), "ok");
    const std::string document = client.document();
    EXPECT_NE(document.find("\"text\": \"" + c.text + "\""), std::string::npos) << document;
    for (const std::string& ruby : c.present) EXPECT_NE(document.find(ruby), std::string::npos) << document;
    for (const std::string& part : c.absent) EXPECT_EQ(document.find(part), std::string::npos) << document;
    ASSERT_EQ(control.send("close Form1"), "ok");
  }
}

}  // namespace
}  // namespace orvanta::e2e
