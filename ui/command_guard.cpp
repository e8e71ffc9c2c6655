// Failures shown in the bridge message box.
#include "ui/command_guard.h"

#include <exception>
#include <string>

#include "platform/error.h"
#include "platform/locale/utf.h"

namespace orvanta::ui {
namespace {

std::u16string joined(std::u16string_view whatFailed, const std::string& userMessage,
                      const std::string& detail) {
  std::u16string message(whatFailed);
  for (const std::string* part : {&userMessage, &detail}) {
    if (part->empty()) continue;
    message += u"\n\n";
    message += platform::utf8ToUtf16(*part).text;
  }
  return message;
}

}  // namespace

void runCommand(bridge::BridgeMessageBox& messages, std::u16string_view whatFailed,
                const std::function<void()>& command) {
  try {
    command();
  } catch (const orvanta::Error& error) {
    messages.show(joined(whatFailed, error.userMessage(), error.detail()));
  } catch (const std::exception& error) {
    messages.show(joined(whatFailed,
                         "予期しないエラーが起きました。もう一度実行し、繰り返し起きるときはプログラムを起動"
                         "し直してください。",
                         error.what()));
  }
}

}  // namespace orvanta::ui
