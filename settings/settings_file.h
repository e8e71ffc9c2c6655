// Where the settings file lives and how it is read: settings.conf in the user's settings folder
// (platform/files: $XDG_CONFIG_HOME/orvanta on Linux, %APPDATA%\Orvanta on Windows).
#pragma once

#include <filesystem>

#include "settings/settings.h"

namespace orvanta::settings {

// The settings file of this user; empty when the platform names no settings folder.
std::filesystem::path userSettingsFile();

// The settings of the file `file`. A file that is not there sets nothing; one that cannot be
// read, or whose text is faulty, is a SettingsError.
Settings loadSettings(const std::filesystem::path& file);

}  // namespace orvanta::settings
