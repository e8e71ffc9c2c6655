// The desktop browser on Windows: the location handed to the shell's "open" verb, which starts
// the user's default browser. No command line is built, so no character of the location can be
// taken as an argument.
#include <string>

#include "platform/browser/browser_api.h"
#include "platform/locale/utf.h"

// windows.h first: shellapi.h needs its declarations.
// clang-format off
#include <windows.h>
#include <shellapi.h>
// clang-format on

namespace orvanta::platform {
namespace {

[[noreturn]] void failToStart(std::u16string_view location, const std::string& reason) {
  throw BrowserError(
      "ウェブブラウザーを起動できませんでした。既定のブラウザーが設定されているか確認してください。",
      "cannot open " + utf16ToUtf8(location) + " with ShellExecuteW: " + reason);
}

void openWithShell(std::u16string_view location) {
  const std::wstring target(location.begin(), location.end());
  // ShellExecuteW answers a value above 32 on success and an error code (as a handle) otherwise.
  const auto result = reinterpret_cast<INT_PTR>(
      ::ShellExecuteW(nullptr, L"open", target.c_str(), nullptr, nullptr, SW_SHOWNORMAL));
  if (result <= 32) failToStart(location, "error " + std::to_string(result));
}

class ShellBrowserRequest final : public BrowserRequest {
 public:
  void navigate(std::u16string_view location) override { location_ = location; }

  void setVisible(bool visible) override {
    if (!visible || shown_) return;
    if (location_.empty()) failToStart(location_, "no location to show");
    openWithShell(location_);
    shown_ = true;
  }

 private:
  std::u16string location_;
  bool shown_ = false;
};

class ShellBrowser final : public BrowserApi {
 public:
  std::shared_ptr<BrowserRequest> createRequest() override { return std::make_shared<ShellBrowserRequest>(); }

  void openInNewWindow(std::u16string_view location) override {
    const auto request = createRequest();
    request->navigate(location);
    request->setVisible(true);
  }
};

}  // namespace

std::unique_ptr<BrowserApi> createDesktopBrowser() { return std::make_unique<ShellBrowser>(); }

}  // namespace orvanta::platform
