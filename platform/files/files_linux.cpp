// Files on Linux: paths are bytes, taken as UTF-8.
#include "platform/files/files.h"

#include <cstdlib>

namespace orvanta::platform {

std::string pathToUtf8(const std::filesystem::path& path) { return path.string(); }

std::filesystem::path homeFolder() {
  const char* home = std::getenv("HOME");
  return home != nullptr && *home == '/' ? std::filesystem::path(home) : std::filesystem::path();
}

std::filesystem::path userSettingsFolder() {
  // The XDG base directory rules: a relative value is to be ignored.
  if (const char* config = std::getenv("XDG_CONFIG_HOME"); config != nullptr && *config == '/') {
    return std::filesystem::path(config) / "orvanta";
  }
  const std::filesystem::path home = homeFolder();
  return home.empty() ? home : home / ".config" / "orvanta";
}

void useBinaryStandardStreams() {}

}  // namespace orvanta::platform
