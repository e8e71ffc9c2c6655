// The frame every window of the tool shares on Windows: a top-level window whose messages reach a
// C++ object, child controls placed in twips through the window's DPI, the keyboard order, and the
// message loop that gives Tab and the arrow keys to the windows as a dialog box would.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct HWND__;
struct HFONT__;

namespace orvanta::ui {

using WindowPointer = HWND__*;
using FontPointer = HFONT__*;

inline constexpr int kTwipsPerInch = 1440;

// Rounded to the nearest pixel, as the controls' measures were drawn: 15 twips per pixel at 96 DPI.
inline int twipsToPixels(int twips, int dotsPerInch) {
  return (twips * dotsPerInch + kTwipsPerInch / 2) / kTwipsPerInch;
}

// One child control: its window class, name, caption, style and place in twips.
struct ControlPlacement {
  const char* name;
  const wchar_t* windowClass;
  const char16_t* caption;
  std::uint32_t style;
  int left, top, width, height;
};

class TopLevelWindow {
 public:
  TopLevelWindow(const TopLevelWindow&) = delete;
  TopLevelWindow& operator=(const TopLevelWindow&) = delete;
  virtual ~TopLevelWindow();

  WindowPointer handle() const { return window_; }
  // Whether the window is still on the screen: closing destroys it, the object stays.
  bool isOpen() const { return window_ != nullptr; }
  // The control of that name, or null.
  WindowPointer control(std::string_view name) const;
  int dotsPerInchX() const { return dpiX_; }
  int dotsPerInchY() const { return dpiY_; }

  // Made visible and active; the control that last had the focus (at first the first of the
  // keyboard order) gets it.
  void showActive();
  void close();

 protected:
  // A hidden window with the caption and the program's icon; `owner` keeps it off the taskbar.
  // Its client area is clientWidth x clientHeight twips; a clientHeight below 0 gives the overall
  // height -clientHeight instead, frame included.
  TopLevelWindow(const char16_t* caption, int clientWidth, int clientHeight, WindowPointer owner);

  // Creates the controls, each with `font`, and puts them in the keyboard order given, which is
  // also the drawing order from the front: the first control is in front of every later one.
  void createControls(const std::vector<ControlPlacement>& controls, FontPointer font);
  // The control's id for WM_COMMAND, from its place in the list given to createControls.
  int controlId(WindowPointer control) const;

  // The window's own messages; the default is the system's handling.
  virtual std::intptr_t onMessage(unsigned message, std::uintptr_t wParam, std::intptr_t lParam);
  std::intptr_t defaultHandling(unsigned message, std::uintptr_t wParam, std::intptr_t lParam);

 private:
  friend std::intptr_t dispatchToWindow(WindowPointer, unsigned, std::uintptr_t, std::intptr_t);
  std::intptr_t handle(unsigned message, std::uintptr_t wParam, std::intptr_t lParam);

  WindowPointer window_ = nullptr;
  WindowPointer focus_ = nullptr;
  int dpiX_ = 96;
  int dpiY_ = 96;
  std::vector<std::pair<const char*, WindowPointer>> controls_;
};

// Runs the thread's message loop until WM_QUIT; returns its exit code. Keys meant for a window of
// the tool (Tab, Shift+Tab, the arrows, Space on a button) go through IsDialogMessage first.
int runMessageLoop();

// The text of a window or control, and setting it; UTF-16 both ways, of any length.
std::u16string windowText(WindowPointer window);
void setWindowText(WindowPointer window, const std::u16string& text);

}  // namespace orvanta::ui
