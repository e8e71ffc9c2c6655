// The tool's start: services first, then the windows, then the reading engine.
#include "ui/tool.h"

#include <QApplication>
#include <QLibraryInfo>
#include <cstdio>
#include <memory>

#include "bridge/bridge.h"
#include "engine/exchange_file.h"
#include "platform/automation/dbus_automation.h"
#include "platform/browser/browser_api.h"
#include "platform/ime/mecab_input_method.h"
#include "settings/settings_file.h"
#include "ui/command_guard.h"
#include "ui/layout_bridge.h"
#include "ui/qt/fonts.h"
#include "ui/qt/form1_window.h"
#include "ui/qt/message_box.h"
#include "ui/qt/translations.h"
#include "ui/reading_lookup.h"
#include "ui/services.h"
#include "ui/tool_settings.h"

namespace orvanta::ui {

int runTool() {
  QApplication::setApplicationName(QStringLiteral("orvanta"));
  QApplication::setFont(windowDefaultFont());
  if (!installJapaneseQtTranslations(*QApplication::instance())) {
    std::fprintf(stderr,
                 "orvanta: Qt's Japanese translations (qtbase_ja.qm, Debian's qt6-translations-l10n) are not "
                 "in %s; the text fields' menus stay in English\n",
                 qPrintable(QLibraryInfo::path(QLibraryInfo::TranslationsPath)));
  }

  QtBridgeMessageBox messages;
  const std::unique_ptr<platform::AutomationApi> automation = platform::createDbusAutomation();
  bridge::Bridge bridge(*automation, messages);
  BridgeLayout layout(bridge);
  const std::unique_ptr<platform::BrowserApi> browser = platform::createDesktopBrowser();

  // The input method reaches the main window through its handle, which exists once the window
  // does. The engine loads once the windows are up; when it cannot, the user is told at once, the
  // windows stay usable, and every command that needs a reading tries again and says so.
  Form1Window* mainWindow = nullptr;
  // On Linux the automatic run reads by the sentence, with the runs of the extended kanji (髙橋,
  // 佐々木, 〆切, 二〇二四年), unless the settings file says otherwise.
  const ToolSettings chosen =
      loadToolSettings(settings::userSettingsFile(), {reading::ReadingSourceKind::Contextual, true, {}});
  InputMethodReadingLookup readings(
      [] { return platform::createMecabInputMethod(); },
      [&mainWindow] { return static_cast<platform::WindowHandle>(mainWindow->winId()); }, chosen.reading);

  Form1Window form1(Services{layout, readings, messages, *browser, &engine::saveText});
  mainWindow = &form1;
  QObject::connect(&form1, &Form1Window::closed, QApplication::instance(), &QApplication::quit,
                   Qt::QueuedConnection);
  form1.logic().Form_Load();
  runCommand(messages, u"読みを調べる辞書を読み込めませんでした。自動ルビ振りと漢字取得は使えません。",
             [&readings] { readings.kanjiToKana(); });
  reportSettingsProblem(chosen, messages);
  if (chosen.userDictionary) {
    runCommand(messages, u"ユーザー辞書を読み込めませんでした。ユーザー辞書なしで読みます。",
               [&chosen] { useUserDictionary(*chosen.userDictionary); });
  }
  return QApplication::exec();
}

}  // namespace orvanta::ui
