// The user's settings folder on Linux, by the XDG base directory rules.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <optional>
#include <string>

#include "platform/files/files.h"

namespace orvanta::platform {
namespace {

// Sets an environment variable for the life of the object, or unsets it for nullopt.
class ScopedVariable {
 public:
  ScopedVariable(const char* name, std::optional<std::string> value) : name_(name) {
    if (const char* old = ::getenv(name)) old_ = old;
    if (value) {
      ::setenv(name, value->c_str(), 1);
    } else {
      ::unsetenv(name);
    }
  }
  ~ScopedVariable() {
    if (old_) {
      ::setenv(name_, old_->c_str(), 1);
    } else {
      ::unsetenv(name_);
    }
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

TEST(UserFoldersTest, SettingsFolderFollowsTheXdgRules) {
  struct Case {
    std::optional<std::string> configHome;
    std::optional<std::string> home;
    std::string folder;
  };
  const Case cases[] = {
      {"/srv/config", "/home/kana", "/srv/config/orvanta"},
      {std::nullopt, "/home/kana", "/home/kana/.config/orvanta"},
      {"", "/home/kana", "/home/kana/.config/orvanta"},
      {"relative/config", "/home/kana", "/home/kana/.config/orvanta"},  // a relative value is ignored
      {std::nullopt, std::nullopt, ""},
  };
  for (const auto& c : cases) {
    const ScopedVariable config("XDG_CONFIG_HOME", c.configHome);
    const ScopedVariable home("HOME", c.home);
    EXPECT_EQ(userSettingsFolder().string(), c.folder) << c.configHome.value_or("(unset)");
  }
}

}  // namespace
}  // namespace orvanta::platform
