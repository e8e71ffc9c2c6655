// The bridge message box as a Windows message box.
#include "ui/win32/message_box_win.h"

#include <cstdio>
#include <string>
#include <vector>

#include "platform/locale/utf.h"
#include "ui/product.h"

// clang-format off
#include <windows.h>
// clang-format on

namespace orvanta::ui {
namespace {

BOOL CALLBACK collectEnabledWindow(HWND window, LPARAM windows) {
  if (::IsWindowVisible(window) && ::IsWindowEnabled(window))
    reinterpret_cast<std::vector<HWND>*>(windows)->push_back(window);
  return TRUE;
}

// MessageBoxW disables only its owner; every other window of the tool is disabled too for as long
// as the box is open, so that no command of another window runs meanwhile.
void present(std::u16string_view message) {
  std::vector<HWND> windows;
  ::EnumThreadWindows(::GetCurrentThreadId(), collectEnabledWindow, reinterpret_cast<LPARAM>(&windows));
  HWND owner = ::GetActiveWindow();
  if (owner == nullptr && !windows.empty()) owner = windows.front();
  for (HWND window : windows) {
    if (window != owner) ::EnableWindow(window, FALSE);
  }
  const std::u16string text(message);
  ::MessageBoxW(owner, reinterpret_cast<const wchar_t*>(text.c_str()),
                reinterpret_cast<const wchar_t*>(kProductName), MB_OK | MB_APPLMODAL | MB_SETFOREGROUND);
  for (HWND window : windows) {
    if (window != owner && ::IsWindow(window)) ::EnableWindow(window, TRUE);
  }
}

}  // namespace

void Win32BridgeMessageBox::show(std::u16string_view message) { present(message); }

// The whole account on one line, so that a log of the session holds it even when nobody looks for
// the detail.
void Win32BridgeMessageBox::showFailure(std::u16string_view message, std::string_view detail) {
  std::u16string line = u"orvanta: ";
  for (char16_t c : message) line.push_back(c == u'\n' || c == u'\r' ? u' ' : c);
  if (!detail.empty()) line += u" [" + platform::utf8ToUtf16(detail).text + u"]";
  const std::string utf8 = platform::utf16ToUtf8(line) + "\n";
  std::fputs(utf8.c_str(), stderr);
  std::fflush(stderr);
  ::OutputDebugStringW(reinterpret_cast<const wchar_t*>((line + u"\n").c_str()));
  present(message);
}

}  // namespace orvanta::ui
