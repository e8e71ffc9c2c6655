// Failures shown in the bridge message box.
#include "ui/command_guard.h"

#include <exception>
#include <string>

#include "platform/error.h"
#include "platform/locale/utf.h"

namespace orvanta::ui {
namespace {

constexpr char kUnexpected[] =
    "予期しないエラーが起きました。もう一度実行し、繰り返し起きるときはプログラムを起動し直してください。";

// What failed, then what to do; the technical detail is not part of the sentences.
std::u16string sentences(std::u16string_view whatFailed, const std::string& userMessage) {
  std::u16string message(whatFailed);
  if (!userMessage.empty()) {
    message += u"\n\n";
    message += platform::utf8ToUtf16(userMessage).text;
  }
  return message;
}

}  // namespace

void runCommand(bridge::BridgeMessageBox& messages, std::u16string_view whatFailed,
                const std::function<void()>& command) {
  try {
    command();
  } catch (const orvanta::Error& error) {
    messages.showFailure(sentences(whatFailed, error.userMessage()), error.detail());
  } catch (const std::exception& error) {
    messages.showFailure(sentences(whatFailed, kUnexpected), error.what());
  }
}

}  // namespace orvanta::ui
