// Files by path on every platform: a path as UTF-8 text, where Windows names files in UTF-16 and
// Linux in bytes; files written whole in atomic_file.h.
#pragma once

#include <cstdio>
#include <filesystem>
#include <string>

namespace orvanta::platform {

// The path as UTF-8, for messages and for the layout application, with the platform's separators.
std::string pathToUtf8(const std::filesystem::path& path);

// The folder of this user's Orvanta settings: on Linux $XDG_CONFIG_HOME/orvanta when that is an
// absolute path, else $HOME/.config/orvanta; on Windows Orvanta in the roaming application data
// folder (%APPDATA%). Empty when the platform names no such folder.
std::filesystem::path userSettingsFolder();

// The user's home folder ($HOME; on Windows the profile folder); empty when unknown.
std::filesystem::path homeFolder();

// Makes standard input and output carry bytes unchanged: Windows opens them in text mode, which
// turns "\n" into "\r\n" on output and stops input at a Ctrl-Z byte. Nothing to do on Linux.
void useBinaryStandardStreams();

}  // namespace orvanta::platform
