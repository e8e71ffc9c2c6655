// The tool as it runs on the desktop: the Qt windows over the real bridge (D-Bus), the MeCab input
// method and the desktop browser. The program that users run starts it, and so does the test
// executable that adds its control socket.
#pragma once

namespace orvanta::ui {

// Shows the main window and the manual ruby window, then runs until the main window is closed;
// returns the program's exit status. A QApplication must exist.
int runTool();

}  // namespace orvanta::ui
