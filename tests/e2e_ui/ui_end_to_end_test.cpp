// The tool as a user meets it: the tool's windows on their own Xvfb display and the real
// orvanta-host on a private bus. The test selects text in the host, clicks the tool's controls
// through orvanta-under-test's control socket (ORVANTA_TEST_CONTROL) and reads the host's document.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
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

// The tool's automatic run reads each kanji run in its sentence by default (8時 じ, 45分 ふん, where
// the run alone reads とき and ぶん), with the extended kanji's runs (髙橋 たかはし); the settings
// file that it shares with orvanta-ruby chooses the per-run source instead.
TEST(UiEndToEndTest, AutomaticRunReadsBySentenceUnlessTheSettingsSayOtherwise) {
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
    std::vector<std::string> rubies;
  };
  const Case cases[] = {
      {nullptr,
       {rubyEntry(1, 1, "group", "じ"), rubyEntry(4, 1, "group", "ふん"),
        rubyEntry(11, 2, "group", "たかはし")}},
      {"reading-source = per-run\nextended-kanji = no\n",
       {rubyEntry(1, 1, "group", "とき"), rubyEntry(4, 1, "group", "ぶん"),
        rubyEntry(12, 1, "group", "はし")}},
  };
  int run = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.settings == nullptr ? "no settings file" : c.settings);
    std::filesystem::create_directories(config / "orvanta");
    if (c.settings != nullptr) std::ofstream(config / "orvanta" / "settings.conf") << c.settings;
    ASSERT_TRUE(client.control("OpenText", "s", "8時45分に家を出た。髙橋さん").ok());
    const std::filesystem::path socketPath = bus.directory() / ("tool-control-" + std::to_string(run++));
    ChildProcess tool({ORVANTA_UNDER_TEST_EXECUTABLE},
                      {"DISPLAY=" + display.display(), "QT_QPA_PLATFORM=xcb",
                       "ORVANTA_TEST_CONTROL=" + socketPath.string(), "XDG_CONFIG_HOME=" + config.string()});
    ToolControl control(socketPath, tool);
    ASSERT_EQ(control.send("ping"), "ok");
    ASSERT_TRUE(client.control("SelectText", "ii", 0, 15).ok());
    ASSERT_EQ(control.send("click Form1.Command1"), "ok");
    const std::string document = client.document();
    EXPECT_NE(document.find("\"text\": \"8時45分に家を出た。髙橋さん\""), std::string::npos) << document;
    for (const std::string& ruby : c.rubies) EXPECT_NE(document.find(ruby), std::string::npos) << document;
    ASSERT_EQ(control.send("close Form1"), "ok");
  }
}

// The scope of the settings file reaches the tool's automatic run: with joyo and first-only, only
// 蝶 (outside the jōyō list) gets ruby, and only where it first stands; 学校 gets none.
TEST(UiEndToEndTest, TheSettingsFilesScopeChoosesTheWordsWithRuby) {
  const std::filesystem::path xvfb = findXvfb();
  if (xvfb.empty())
    GTEST_SKIP() << "Xvfb is not installed (Debian package xvfb); the windows cannot be shown";

  PrivateBus bus;
  HostProcess host(bus);
  BusClient client(bus);
  XvfbDisplay display(xvfb);
  const std::filesystem::path config = bus.directory() / "config";
  std::filesystem::create_directories(config / "orvanta");
  std::ofstream(config / "orvanta" / "settings.conf") << "scope = joyo\nfirst-only = yes\n";
  ASSERT_TRUE(client.control("OpenText", "s", "学校の蝶と蝶").ok());
  const std::filesystem::path socketPath = bus.directory() / "tool-control";
  ChildProcess tool({ORVANTA_UNDER_TEST_EXECUTABLE},
                    {"DISPLAY=" + display.display(), "QT_QPA_PLATFORM=xcb",
                     "ORVANTA_TEST_CONTROL=" + socketPath.string(), "XDG_CONFIG_HOME=" + config.string()});
  ToolControl control(socketPath, tool);
  ASSERT_EQ(control.send("ping"), "ok");
  ASSERT_TRUE(client.control("SelectText", "ii", 0, 6).ok());
  ASSERT_EQ(control.send("click Form1.Command1"), "ok");
  const std::string document = client.document();
  EXPECT_NE(document.find("\"text\": \"学校の蝶と蝶\""), std::string::npos) << document;
  EXPECT_NE(document.find(rubyEntry(3, 1, "group", "ちょう")), std::string::npos) << document;
  EXPECT_EQ(document.find("がっこう"), std::string::npos) << document;
  EXPECT_EQ(document.find(rubyEntry(5, 1, "group", "ちょう")), std::string::npos) << document;
  ASSERT_EQ(control.send("close Form1"), "ok");
}

}  // namespace
}  // namespace orvanta::e2e
