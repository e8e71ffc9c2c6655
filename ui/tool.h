// The tool as it runs on the desktop: the windows over the real bridge, input method and browser
// of the platform (Linux: Qt, D-Bus, MeCab, xdg-open; Windows: Win32, COM, IMM32, the shell). The
// program that users run starts it, and so does the test executable that adds its control socket.
#pragma once

namespace orvanta::ui {

// Shows the main window and the manual ruby window, then runs until the main window is closed;
// returns the program's exit status. On Linux a QApplication must exist.
int runTool();

}  // namespace orvanta::ui
