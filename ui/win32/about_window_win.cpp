// The About window's labels, placed in twips; Label4 is the link.
#include "ui/win32/about_window_win.h"

#include "ui/product.h"

// clang-format off
#include <windows.h>
// clang-format on

namespace orvanta::ui {
namespace {

constexpr int kClientWidth = 4680;
constexpr int kClientHeight = 1890;
// Pure blue, the link's colour.
constexpr COLORREF kLinkColour = RGB(0, 0, 255);

}  // namespace

AboutWindow::AboutWindow(const Services& services, WindowPointer owner)
    : TopLevelWindow(u"About", kClientWidth, kClientHeight, owner),
      windowFont_(9, false, dotsPerInchY()),
      nameFont_(11.25, false, dotsPerInchY()),
      linkFont_(9, true, dotsPerInchY()) {
  // SS_NOPREFIX: an "&" in a caption is a character, not a mnemonic. SS_NOTIFY: the link reports
  // its clicks. None of the labels takes the focus.
  constexpr DWORD kLabel = SS_LEFT | SS_NOPREFIX;
  createControls(
      {
          {"Label5", L"STATIC", kProductName, kLabel, 240, 240, 2415, 255},
          {"Label6", L"STATIC", kVersionCaption, kLabel, 2760, 300, 495, 255},
          {"Label2", L"STATIC", u"HomePage :", kLabel, 240, 720, 975, 255},
          {"Label4", L"STATIC", kHomePage, kLabel | SS_NOTIFY, 600, 960, 3855, 255},
          {"Label3", L"STATIC", kMailCaption, kLabel, 240, 1320, 2775, 255},
          {"Label1", L"STATIC", kAuthorCaption, kLabel, 240, 1560, 2175, 255},
      },
      windowFont_.handle());
  ::SendMessageW(control("Label5"), WM_SETFONT, reinterpret_cast<WPARAM>(nameFont_.handle()), FALSE);
  ::SendMessageW(control("Label4"), WM_SETFONT, reinterpret_cast<WPARAM>(linkFont_.handle()), FALSE);

  // These four name no font; the face that stands in may be wider than the one their widths were
  // drawn for.
  for (const char* label : {"Label1", "Label2", "Label3", "Label6"})
    fittedFonts_.push_back(shrinkToFit(control(label), 9, dotsPerInchY()));

  aboutForm_ = std::make_unique<AboutForm>(*this, services.browser, services.messages);
}

AboutWindow::~AboutWindow() = default;

std::u16string AboutWindow::label4Caption() const { return windowText(control("Label4")); }

std::intptr_t AboutWindow::onMessage(unsigned message, std::uintptr_t wParam, std::intptr_t lParam) {
  switch (message) {
    case WM_COMMAND:
      if (HIWORD(wParam) == STN_CLICKED && reinterpret_cast<HWND>(lParam) == control("Label4")) {
        aboutForm_->Label4_Click();
        return 0;
      }
      break;
    case WM_CTLCOLORSTATIC:
      if (reinterpret_cast<HWND>(lParam) == control("Label4")) {
        const auto context = reinterpret_cast<HDC>(wParam);
        ::SetTextColor(context, kLinkColour);
        ::SetBkColor(context, ::GetSysColor(COLOR_BTNFACE));
        return reinterpret_cast<std::intptr_t>(::GetSysColorBrush(COLOR_BTNFACE));
      }
      break;
    // The hand over the link, as over a link in a browser.
    case WM_SETCURSOR:
      if (reinterpret_cast<HWND>(wParam) == control("Label4")) {
        ::SetCursor(::LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_HAND)));
        return TRUE;
      }
      break;
    default:
      break;
  }
  return defaultHandling(message, wParam, lParam);
}

}  // namespace orvanta::ui
