// The user's settings as the tool takes them at start: the settings file shared with orvanta-ruby
// over the tool's own defaults. A faulty file is told in the message box once the windows are up,
// and the tool starts with its defaults.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "bridge/bridge.h"
#include "reading/automatic_readings.h"

namespace orvanta::ui {

struct ToolSettings {
  reading::ReadingChoice reading;
  std::optional<std::filesystem::path> userDictionary;
  // What is wrong with the file, for the message box: the sentences and the technical detail.
  std::optional<std::u16string> problem;
  std::string problemDetail;
};

// The settings of `file` (the user's settings file) over `defaults`; when the file cannot be used,
// `defaults` stand and `problem` says why.
ToolSettings loadToolSettings(const std::filesystem::path& file, const reading::ReadingChoice& defaults);

// Shows the settings' problem, if any, in the message box.
void reportSettingsProblem(const ToolSettings& settings, bridge::BridgeMessageBox& messages);

// Puts the words of the user dictionary `file` into the analysis. Throws orvanta::Error.
void useUserDictionary(const std::filesystem::path& file);

}  // namespace orvanta::ui
