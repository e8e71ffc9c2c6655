// The tool's start on Windows: services first, then the windows, then the reading engine; the
// same order as on Linux, over COM, IMM32 and the shell's browser.
#include <memory>

#include "bridge/bridge.h"
#include "engine/exchange_file.h"
#include "platform/automation/com_automation.h"
#include "platform/browser/browser_api.h"
#include "platform/error.h"
#include "platform/ime/imm32_input_method.h"
#include "settings/settings_file.h"
#include "ui/command_guard.h"
#include "ui/layout_bridge.h"
#include "ui/reading_lookup.h"
#include "ui/services.h"
#include "ui/tool.h"
#include "ui/tool_settings.h"
#include "ui/win32/form1_window_win.h"
#include "ui/win32/message_box_win.h"

// clang-format off
#include <windows.h>
// clang-format on

namespace orvanta::ui {

int runTool() {
  Win32BridgeMessageBox messages;
  // COM is initialised here, on the thread of the windows, a single-threaded apartment.
  std::unique_ptr<platform::AutomationApi> automation;
  try {
    automation = platform::createComAutomation();
  } catch (const Error& error) {
    messages.showFailure(u"COM を初期化できなかったため、Orvanta を起動できませんでした。", error.detail());
    return 1;
  }
  bridge::Bridge bridge(*automation, messages);
  BridgeLayout layout(bridge);
  const std::unique_ptr<platform::BrowserApi> browser = platform::createDesktopBrowser();

  // The input method is asked through the main window's handle, which exists once the window does.
  Form1Window* mainWindow = nullptr;
  // On Windows readings come from the system's input method, run by run, unless the settings file
  // says otherwise.
  const ToolSettings chosen =
      loadToolSettings(settings::userSettingsFile(), {reading::ReadingSourceKind::PerRun, false, {}});
  InputMethodReadingLookup readings(
      [] { return platform::createImm32InputMethod(); },
      [&mainWindow] { return reinterpret_cast<platform::WindowHandle>(mainWindow->handle()); },
      chosen.reading);

  Form1Window form1(Services{layout, readings, messages, *browser, &engine::saveText});
  if (!form1.isOpen()) {
    messages.showFailure(u"ウィンドウを作れなかったため、Orvanta を起動できませんでした。",
                         "CreateWindowExW failed: error " + std::to_string(::GetLastError()));
    return 1;
  }
  mainWindow = &form1;
  form1.setOnClosed([] { ::PostQuitMessage(0); });
  form1.logic().Form_Load();
  runCommand(messages, u"入力メソッドを使う準備ができませんでした。自動ルビ振りと漢字取得は使えません。",
             [&readings] { readings.kanjiToKana(); });
  reportSettingsProblem(chosen, messages);
  if (chosen.userDictionary) {
    runCommand(messages, u"ユーザー辞書を読み込めませんでした。ユーザー辞書なしで読みます。",
               [&chosen] { useUserDictionary(*chosen.userDictionary); });
  }
  return runMessageLoop();
}

}  // namespace orvanta::ui
