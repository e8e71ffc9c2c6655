// Top-level windows of the tool on Windows and their message loop.
#include "ui/win32/window_win.h"

#include "ui/win32/program_icon_win.h"

// clang-format off
#include <windows.h>
// clang-format on

namespace orvanta::ui {
namespace {

constexpr wchar_t kWindowClass[] = L"OrvantaWindow";
// Ids below 100 are left to the dialog manager, which sends IDOK (1) and IDCANCEL (2) for Enter
// and Escape; the tool's windows have neither, so those keys do nothing, as in a form without a
// default or cancel button.
constexpr int kFirstControlId = 100;

}  // namespace

std::intptr_t dispatchToWindow(WindowPointer window, unsigned message, std::uintptr_t wParam,
                               std::intptr_t lParam);

namespace {

LRESULT CALLBACK windowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return dispatchToWindow(window, message, wParam, lParam);
}

void registerWindowClass() {
  static const bool registered = [] {
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.style = CS_HREDRAW | CS_VREDRAW;
    windowClass.lpfnWndProc = windowProcedure;
    windowClass.hInstance = ::GetModuleHandleW(nullptr);
    windowClass.hIcon = programIcon(32);
    windowClass.hIconSm = programIcon(16);
    windowClass.hCursor = ::LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
    // The face colour of buttons, as behind the controls of a form.
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    windowClass.lpszClassName = kWindowClass;
    return ::RegisterClassExW(&windowClass) != 0;
  }();
  (void)registered;
}

const wchar_t* wide(const char16_t* text) { return reinterpret_cast<const wchar_t*>(text); }

}  // namespace

std::intptr_t dispatchToWindow(WindowPointer window, unsigned message, std::uintptr_t wParam,
                               std::intptr_t lParam) {
  if (message == WM_NCCREATE) {
    auto* self = static_cast<TopLevelWindow*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
    self->window_ = window;
    ::SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
  }
  auto* self = reinterpret_cast<TopLevelWindow*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
  if (self == nullptr) return ::DefWindowProcW(window, message, wParam, lParam);
  const std::intptr_t result = self->handle(message, wParam, lParam);
  if (message == WM_NCDESTROY) {
    ::SetWindowLongPtrW(window, GWLP_USERDATA, 0);
    self->window_ = nullptr;
    self->controls_.clear();
    self->focus_ = nullptr;
  }
  return result;
}

TopLevelWindow::TopLevelWindow(const char16_t* caption, int clientWidth, int clientHeight,
                               WindowPointer owner) {
  registerWindowClass();
  // A fixed single border with the system menu and the minimise box; the position is the system's.
  // Not WS_CLIPCHILDREN: a frame (group box) paints only its edge, the window the inside.
  constexpr DWORD kStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
  ::CreateWindowExW(WS_EX_CONTROLPARENT, kWindowClass, wide(caption), kStyle, CW_USEDEFAULT, CW_USEDEFAULT, 0,
                    0, owner, nullptr, ::GetModuleHandleW(nullptr), this);
  if (window_ == nullptr) return;
  // The window's own DPI: that of its display's device context.
  if (HDC context = ::GetDC(window_)) {
    dpiX_ = ::GetDeviceCaps(context, LOGPIXELSX);
    dpiY_ = ::GetDeviceCaps(context, LOGPIXELSY);
    ::ReleaseDC(window_, context);
  }
  ::SendMessageW(window_, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(programIcon(32)));
  ::SendMessageW(window_, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(programIcon(16)));
  RECT frame{0, 0, twipsToPixels(clientWidth, dpiX_),
             clientHeight >= 0 ? twipsToPixels(clientHeight, dpiY_) : 0};
  ::AdjustWindowRectEx(&frame, kStyle, FALSE, WS_EX_CONTROLPARENT);
  const int height = clientHeight >= 0 ? frame.bottom - frame.top : twipsToPixels(-clientHeight, dpiY_);
  ::SetWindowPos(window_, nullptr, 0, 0, frame.right - frame.left, height,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

TopLevelWindow::~TopLevelWindow() {
  if (window_ != nullptr) {
    ::SetWindowLongPtrW(window_, GWLP_USERDATA, 0);
    ::DestroyWindow(window_);
  }
}

WindowPointer TopLevelWindow::control(std::string_view name) const {
  for (const auto& [controlName, control] : controls_) {
    if (name == controlName) return control;
  }
  return nullptr;
}

void TopLevelWindow::createControls(const std::vector<ControlPlacement>& controls, FontPointer font) {
  if (window_ == nullptr) return;
  HWND previous = HWND_TOP;
  for (const ControlPlacement& placed : controls) {
    const int id = kFirstControlId + static_cast<int>(controls_.size());
    HWND control = ::CreateWindowExW(
        0, placed.windowClass, placed.caption != nullptr ? wide(placed.caption) : L"",
        WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | placed.style, twipsToPixels(placed.left, dpiX_),
        twipsToPixels(placed.top, dpiY_), twipsToPixels(placed.width, dpiX_),
        twipsToPixels(placed.height, dpiY_), window_, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
        ::GetModuleHandleW(nullptr), nullptr);
    if (font != nullptr) ::SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    // The dialog manager walks the controls in their drawing order, so that order is the keyboard
    // order: each control goes right behind the one before it.
    ::SetWindowPos(control, previous, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    previous = control;
    controls_.emplace_back(placed.name, control);
    if (focus_ == nullptr && (placed.style & WS_TABSTOP) != 0) focus_ = control;
  }
}

int TopLevelWindow::controlId(WindowPointer control) const {
  for (std::size_t i = 0; i < controls_.size(); ++i) {
    if (controls_[i].second == control) return kFirstControlId + static_cast<int>(i);
  }
  return -1;
}

void TopLevelWindow::showActive() {
  if (window_ == nullptr) return;
  ::ShowWindow(window_, SW_SHOW);
  ::SetForegroundWindow(window_);
  ::SetActiveWindow(window_);
  if (focus_ != nullptr) ::SetFocus(focus_);
}

void TopLevelWindow::close() {
  if (window_ != nullptr) ::SendMessageW(window_, WM_CLOSE, 0, 0);
}

std::intptr_t TopLevelWindow::handle(unsigned message, std::uintptr_t wParam, std::intptr_t lParam) {
  switch (message) {
    // The focus leaves with the window and comes back to the same control, as in a dialog box.
    case WM_ACTIVATE:
      if (LOWORD(wParam) == WA_INACTIVE) {
        HWND focused = ::GetFocus();
        if (focused != nullptr && ::IsChild(window_, focused)) focus_ = focused;
      } else if (focus_ != nullptr && !::IsIconic(window_)) {
        ::SetFocus(focus_);
        return 0;
      }
      break;
    case WM_SETFOCUS:
      if (focus_ != nullptr) {
        ::SetFocus(focus_);
        return 0;
      }
      break;
    default:
      break;
  }
  return onMessage(message, wParam, lParam);
}

std::intptr_t TopLevelWindow::onMessage(unsigned message, std::uintptr_t wParam, std::intptr_t lParam) {
  return defaultHandling(message, wParam, lParam);
}

std::intptr_t TopLevelWindow::defaultHandling(unsigned message, std::uintptr_t wParam, std::intptr_t lParam) {
  return ::DefWindowProcW(window_, message, wParam, lParam);
}

int runMessageLoop() {
  MSG message;
  while (::GetMessageW(&message, nullptr, 0, 0) > 0) {
    HWND root = message.hwnd != nullptr ? ::GetAncestor(message.hwnd, GA_ROOT) : nullptr;
    const bool ours = root != nullptr &&
                      reinterpret_cast<WNDPROC>(::GetWindowLongPtrW(root, GWLP_WNDPROC)) == windowProcedure;
    if (ours && ::IsDialogMessageW(root, &message)) continue;
    ::TranslateMessage(&message);
    ::DispatchMessageW(&message);
  }
  return static_cast<int>(message.wParam);
}

std::u16string windowText(WindowPointer window) {
  const int length = ::GetWindowTextLengthW(window);
  std::u16string text(static_cast<std::size_t>(length) + 1, u'\0');
  const int copied = ::GetWindowTextW(window, reinterpret_cast<wchar_t*>(text.data()), length + 1);
  text.resize(static_cast<std::size_t>(copied));
  return text;
}

void setWindowText(WindowPointer window, const std::u16string& text) {
  ::SetWindowTextW(window, reinterpret_cast<const wchar_t*>(text.c_str()));
}

}  // namespace orvanta::ui
