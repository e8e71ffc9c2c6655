// The desktop browser: xdg-open started without a shell, once per visible request, and a handler
// that cannot be found told as an error.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "platform/browser/browser_api.h"

namespace orvanta::platform {
namespace {

namespace fs = std::filesystem;

// A PATH holding only a stand-in xdg-open that appends its arguments, one per line, to a file.
class DesktopBrowserTest : public ::testing::Test {
 protected:
  void SetUp() override {
    directory = fs::temp_directory_path() / ("orvanta-browser-" + std::to_string(::getpid()));
    fs::create_directories(directory);
    record = directory / "opened";
    const fs::path handler = directory / "xdg-open";
    std::ofstream(handler) << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\" >> '" << record.string()
                           << "'; done\n";
    fs::permissions(handler, fs::perms::owner_all);
    const char* path = std::getenv("PATH");
    savedPath = path != nullptr ? path : "";
    ::setenv("PATH", directory.c_str(), 1);
  }
  void TearDown() override {
    ::setenv("PATH", savedPath.c_str(), 1);
    fs::remove_all(directory);
  }

  // The handler runs detached; its record is read once it holds the expected lines.
  std::string recorded(std::size_t lines) const {
    for (int i = 0; i < 500; ++i) {
      std::ifstream in(record);
      std::stringstream text;
      text << in.rdbuf();
      const std::string contents = text.str();
      if (static_cast<std::size_t>(std::count(contents.begin(), contents.end(), '\n')) >= lines)
        return contents;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return {};
  }

  fs::path directory;
  fs::path record;
  std::string savedPath;
};

TEST_F(DesktopBrowserTest, EachVisibleRequestStartsTheHandlerWithTheLocationAsItIs) {
  const auto browser = createDesktopBrowser();
  const auto request = browser->createRequest();
  request->navigate(u"https://orvanta.example.org/?a=1;echo $(id) 'x'");
  EXPECT_EQ(recorded(0), "");
  request->setVisible(true);
  EXPECT_EQ(recorded(1), "https://orvanta.example.org/?a=1;echo $(id) 'x'\n");
  browser->openInNewWindow(u"https://orvanta.example.org/");
  EXPECT_EQ(recorded(2), "https://orvanta.example.org/?a=1;echo $(id) 'x'\nhttps://orvanta.example.org/\n");
}

TEST_F(DesktopBrowserTest, MissingHandlerIsABrowserError) {
  fs::remove(directory / "xdg-open");
  const auto browser = createDesktopBrowser();
  try {
    browser->openInNewWindow(u"https://orvanta.example.org/");
    FAIL() << "no error";
  } catch (const BrowserError& error) {
    EXPECT_NE(error.userMessage().find("ウェブブラウザー"), std::string::npos);
    EXPECT_NE(error.detail().find("xdg-open"), std::string::npos);
  }
}

}  // namespace
}  // namespace orvanta::platform
