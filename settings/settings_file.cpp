// Reading the settings file from where it lives.
#include "settings/settings_file.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/files/files.h"

namespace orvanta::settings {

std::filesystem::path userSettingsFile() {
  const std::filesystem::path folder = platform::userSettingsFolder();
  // An empty folder gives an empty path, not a relative "settings.conf".
  return folder.empty() ? folder : folder / "settings.conf";
}

Settings loadSettings(const std::filesystem::path& file) {
  std::error_code error;
  // With an error_code, status does not throw; a missing file sets nothing, and other failures
  // fall through to the open, which reports them.
  const auto status = std::filesystem::status(file, error);
  if (status.type() == std::filesystem::file_type::not_found) return {};
  if (status.type() == std::filesystem::file_type::directory) {
    throw SettingsError(
        file, {{0, "is a folder, not a settings file", "フォルダーです。設定ファイルではありません。"}});
  }
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    throw SettingsError(file, {{0, std::string("cannot open the file (") + std::strerror(errno) + ")",
                                "ファイルを開けません。"}});
  }
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Only bad() counts as a read failure; reaching the end of the file is not one.
  if (in.bad()) throw SettingsError(file, {{0, "cannot read the file", "ファイルを読めません。"}});
  return parseSettings(text, file);
}

}  // namespace orvanta::settings
