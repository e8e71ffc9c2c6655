// orvanta.exe: the tool's windows on Windows. The main window comes first and carries the
// program's life; the manual ruby window opens beside it; closing the main window ends the program.
#include <string>

#include "platform/locale/utf.h"
#include "ui/product.h"
#include "ui/tool.h"

// clang-format off
#include <windows.h>
#include <shellapi.h>
// clang-format on

namespace {

constexpr char16_t kUsage[] =
    u"Usage: orvanta.exe [--help | --version]\n"
    u"Puts ruby (furigana) on the text selected in the layout application that serves\n"
    u"InDesign.Application over COM (orvanta-host.exe stands in for it). Two windows open:\n"
    u"自動ルビ振り gives every kanji run of the selection its reading, written to the exchange\n"
    u"file importTagText.txt in a new folder of the run's own in the user's temporary folder,\n"
    u"placed over the selection and removed;\n"
    u"手動ルビ振り sets a reading picked from the input method's list, or typed, as group or\n"
    u"mono ruby (a mono reading gives each character its part, the parts separated by spaces).\n"
    u"Closing the first window ends the program.\n"
    u"\n"
    u"  -h, --help     show this help and exit\n"
    u"  --version      show the version and exit\n"
    u"\n"
    u"Readings come from the reverse conversion of the Windows input method (IME).\n"
    u"\n"
    u"Settings: %APPDATA%\\Orvanta\\settings.conf, shared with orvanta-ruby.exe,\n"
    u"\"key = value\" lines and # comment lines:\n"
    u"  reading-source = per-run            run by run from the IME (the default)\n"
    u"  extended-kanji = yes | no           every kanji, or code page 932's (the default)\n"
    u"  scope = all | grade-N | joyo        ruby on every word (default), on the words\n"
    u"                                      beyond grade N (1-6), or beyond the jōyō kanji\n"
    u"  first-only = yes | no               ruby at a word's first occurrence only\n"
    u"A faulty file is told in a message box, and the tool starts with its defaults.\n";

// A window program has no console of its own: text goes to standard output or error when the
// caller gave one (a pipe, a file, the console of a program started from it), else into a message
// box, which is what someone who started the program from a shortcut can see.
void tell(DWORD stream, std::u16string_view text, UINT icon) {
  HANDLE handle = ::GetStdHandle(stream);
  if (handle != nullptr && handle != INVALID_HANDLE_VALUE && ::GetFileType(handle) != FILE_TYPE_UNKNOWN) {
    DWORD written = 0;
    DWORD mode = 0;
    if (::GetConsoleMode(handle, &mode)) {
      ::WriteConsoleW(handle, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
    } else {
      const std::string bytes = orvanta::platform::utf16ToUtf8(text);
      ::WriteFile(handle, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    }
    return;
  }
  const std::u16string message(text);
  ::MessageBoxW(nullptr, reinterpret_cast<const wchar_t*>(message.c_str()),
                reinterpret_cast<const wchar_t*>(orvanta::ui::kProductName), MB_OK | icon);
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  int argc = 0;
  LPWSTR* argv = ::CommandLineToArgvW(::GetCommandLineW(), &argc);
  for (int i = 1; argv != nullptr && i < argc; ++i) {
    const std::u16string argument(reinterpret_cast<const char16_t*>(argv[i]));
    if (argument == u"-h" || argument == u"--help" || argument == u"/?") {
      tell(STD_OUTPUT_HANDLE, kUsage, MB_ICONINFORMATION);
      return 0;
    }
    if (argument == u"--version") {
      tell(STD_OUTPUT_HANDLE, u"orvanta " ORVANTA_VERSION "\n", MB_ICONINFORMATION);
      return 0;
    }
    tell(STD_ERROR_HANDLE, u"orvanta: unknown argument " + argument + u"\nTry 'orvanta --help'.\n",
         MB_ICONERROR);
    return 2;
  }
  ::LocalFree(argv);
  // The windows are measured in twips and placed through the display's real DPI, not the 96 DPI
  // that Windows would otherwise report and then stretch.
  ::SetProcessDPIAware();
  return orvanta::ui::runTool();
}
