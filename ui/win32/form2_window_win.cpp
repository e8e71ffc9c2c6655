// The manual ruby window's controls, placed in twips, in their keyboard order.
#include "ui/win32/form2_window_win.h"

// clang-format off
#include <windows.h>
// clang-format on

namespace orvanta::ui {
namespace {

constexpr int kClientWidth = 4680;
constexpr int kClientHeight = 2940;

constexpr DWORD kField = WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL;
constexpr DWORD kButton = WS_TABSTOP | BS_PUSHBUTTON;

}  // namespace

Form2Window::Form2Window(const Services& services, WindowPointer owner)
    : TopLevelWindow(u"手動ルビ振り", kClientWidth, kClientHeight, owner), font_(9, false, dotsPerInchY()) {
  // In the keyboard order of the window, labels included (they take no focus).
  createControls(
      {
          {"Text1", L"EDIT", nullptr, kField, 840, 240, 2535, 375},
          {"Label1", L"STATIC", u"漢字", SS_LEFT, 240, 360, 375, 255},
          {"Text2", L"EDIT", nullptr, kField, 840, 1800, 2535, 375},
          {"Label2", L"STATIC", u"よみ", SS_LEFT, 240, 840, 375, 255},
          {"Command1", L"BUTTON", u"漢字取得", kButton, 3480, 240, 1095, 375},
          {"Command2", L"BUTTON", u"ルビをふる", kButton, 3480, 720, 1095, 375},
          {"Command3", L"BUTTON", u"ルビ解除", kButton, 3480, 2280, 1095, 375},
          // Below the client area at the designed size, yet in the keyboard order after Command3.
          {"Command4", L"BUTTON", u"MsgBox type of Selection", kButton, 2160, 3360, 2175, 375},
          {"Check1", L"BUTTON", u"グループ・ルビ", WS_TABSTOP | BS_AUTOCHECKBOX, 840, 2280, 1695, 375},
          {"Label3", L"STATIC", u"・未チェック時、モノ・ルビ", SS_LEFT, 1080, 2640, 1935, 255},
          // The exact height, not rounded down to whole entries.
          {"List1", L"LISTBOX", nullptr,
           WS_TABSTOP | WS_BORDER | WS_VSCROLL | LBS_NOTIFY | LBS_NOINTEGRALHEIGHT, 840, 720, 2535, 960},
          {"Label4", L"STATIC", u"よみ", SS_LEFT, 240, 1920, 375, 255},
          {"Command5", L"BUTTON", u"ルビをふる", kButton, 3480, 1800, 1095, 375},
      },
      font_.handle());
  // A one-line field holds 32,767 characters unless told otherwise; the fetched text and the
  // reading must reach the lookup and the ruby whole (0 lifts the limit to the largest there is).
  for (const char* field : {"Text1", "Text2"}) ::SendMessageW(control(field), EM_SETLIMITTEXT, 0, 0);
  ::SendMessageW(control("Check1"), BM_SETCHECK, BST_CHECKED, 0);

  form2_ = std::make_unique<Form2>(*this, services.layout, services.readings, services.messages);
}

Form2Window::~Form2Window() = default;

std::u16string Form2Window::text1() const { return windowText(control("Text1")); }
void Form2Window::setText1(const std::u16string& text) { setWindowText(control("Text1"), text); }
std::u16string Form2Window::text2() const { return windowText(control("Text2")); }
void Form2Window::setText2(const std::u16string& text) { setWindowText(control("Text2"), text); }

void Form2Window::clearList1() { ::SendMessageW(control("List1"), LB_RESETCONTENT, 0, 0); }

void Form2Window::addList1Item(const std::u16string& entry) {
  ::SendMessageW(control("List1"), LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(entry.c_str()));
}

int Form2Window::list1Count() const {
  return static_cast<int>(::SendMessageW(control("List1"), LB_GETCOUNT, 0, 0));
}

std::u16string Form2Window::list1Item(int index) const {
  HWND list = control("List1");
  const LRESULT length = ::SendMessageW(list, LB_GETTEXTLEN, static_cast<WPARAM>(index), 0);
  if (length == LB_ERR) return {};
  std::u16string entry(static_cast<std::size_t>(length) + 1, u'\0');
  const LRESULT copied =
      ::SendMessageW(list, LB_GETTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(entry.data()));
  entry.resize(copied == LB_ERR ? 0 : static_cast<std::size_t>(copied));
  return entry;
}

int Form2Window::list1Index() const {
  const LRESULT index = ::SendMessageW(control("List1"), LB_GETCURSEL, 0, 0);
  return index == LB_ERR ? -1 : static_cast<int>(index);
}

// LB_SETCURSEL tells nobody: the logic runs the copy itself.
void Form2Window::setList1Index(int index) {
  ::SendMessageW(control("List1"), LB_SETCURSEL, static_cast<WPARAM>(index), 0);
}

int Form2Window::check1Value() const {
  return ::SendMessageW(control("Check1"), BM_GETCHECK, 0, 0) == BST_CHECKED ? 1 : 0;
}

std::intptr_t Form2Window::onMessage(unsigned message, std::uintptr_t wParam, std::intptr_t lParam) {
  if (message != WM_COMMAND || lParam == 0) return defaultHandling(message, wParam, lParam);
  const auto from = reinterpret_cast<HWND>(lParam);
  const unsigned notification = HIWORD(wParam);
  if (from == control("List1")) {
    // A selection by mouse or keyboard, also a click on the entry already selected: the entry is
    // copied again over what was typed.
    if (notification == LBN_SELCHANGE) form2_->List1_Click();
    if (notification == LBN_DBLCLK) form2_->List1_DblClick();
    return 0;
  }
  if (notification != BN_CLICKED) return 0;
  if (from == control("Command1")) form2_->Command1_Click();
  if (from == control("Command2")) form2_->Command2_Click();
  if (from == control("Command3")) form2_->Command3_Click();
  if (from == control("Command4")) form2_->Command4_Click();
  if (from == control("Command5")) form2_->Command5_Click();
  return 0;
}

}  // namespace orvanta::ui
