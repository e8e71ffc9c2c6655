// Reading the settings at the tool's start.
#include "ui/tool_settings.h"

#include "platform/ime/mecab_analyzer.h"
#include "platform/locale/utf.h"
#include "reading/user_dictionary.h"
#include "settings/settings_file.h"

namespace orvanta::ui {

ToolSettings loadToolSettings(const std::filesystem::path& file, const reading::ReadingChoice& defaults) {
  ToolSettings chosen{defaults, std::nullopt, std::nullopt, {}};
  if (file.empty()) return chosen;
  try {
    const settings::Settings settings = settings::loadSettings(file);
    chosen.reading = settings::readingChoiceOf(settings, defaults);
    chosen.userDictionary = settings.userDictionary;
  } catch (const settings::SettingsError& error) {
    chosen.problem = platform::utf8ToUtf16(error.userMessage() + "\n\n既定の設定で起動します。").text;
    chosen.problemDetail = error.detail();
  }
  return chosen;
}

void reportSettingsProblem(const ToolSettings& settings, bridge::BridgeMessageBox& messages) {
  if (settings.problem) messages.showFailure(*settings.problem, settings.problemDetail);
}

void useUserDictionary(const std::filesystem::path& file) {
  reading::useUserDictionary(reading::loadUserDictionary(file));
}

}  // namespace orvanta::ui
