// orvanta: the tool's windows. The main window comes first and carries the program's life; the
// manual ruby window opens beside it; closing the main window ends the program.
#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/files/atomic_file.h"
#include "ui/tool.h"

namespace {

constexpr const char* kUsage =
    "Usage: orvanta [QT-OPTIONS]\n"
    "Puts ruby (furigana) on the text selected in the layout application that owns\n"
    "InDesign.Application on the session bus (orvanta-host on Linux). Two windows open:\n"
    "自動ルビ振り gives every kanji run of the selection its reading, written to the exchange\n"
    "file importTagText.txt in a new folder of the run's own ($XDG_RUNTIME_DIR, else $TMPDIR\n"
    "or /tmp), placed over the selection and removed;\n"
    "手動ルビ振り sets a reading picked from the input method's list, or typed, as group or\n"
    "mono ruby (a mono reading gives each character its part, the parts separated by spaces).\n"
    "Closing the first window ends the program.\n"
    "\n"
    "  -h, --help     show this help and exit\n"
    "  --version      show the version and exit\n"
    "  QT-OPTIONS     Qt's own, such as -platform offscreen or -display :1\n"
    "\n"
    "Readings come from MeCab with IPAdic (Debian's mecab-ipadic-utf8), or from the folder\n"
    "$ORVANTA_MECAB_DICDIR when set. The automatic run reads each kanji run in its sentence\n"
    "(8時45分: じ, ふん) and takes every kanji of names (髙橋 たかはし, 佐々木, 〆切, 二〇二四年).\n"
    "\n"
    "Settings: $XDG_CONFIG_HOME/orvanta/settings.conf (~/.config/orvanta/settings.conf),\n"
    "shared with orvanta-ruby, \"key = value\" lines and # comment lines:\n"
    "  reading-source = contextual | per-run   by the sentence (default), or run by run\n"
    "  user-dictionary = FILE                  word<TAB>reading lines (relative to the\n"
    "                                          file's folder, or ~/...)\n"
    "  extended-kanji = yes | no               every kanji (default), or code page 932's\n"
    "  scope = all | grade-N | joyo            ruby on every word (default), on the words\n"
    "                                          beyond grade N (1-6), or beyond the jōyō kanji\n"
    "  first-only = yes | no                   ruby at a word's first occurrence only\n"
    "A faulty file is told in a message box, and the tool starts with its defaults.\n";

// Whether Qt will find a display to open: without one it aborts in QApplication's constructor.
bool displayGiven(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "-platform") == 0 || std::strcmp(argv[i], "-display") == 0) return true;
  }
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
    const char* value = std::getenv(name);
    if (value != nullptr && *value != '\0') return true;
  }
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  // Answered before Qt starts, so that they work without a display.
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "-h") == 0 || std::strcmp(argv[i], "--help") == 0) {
      std::fputs(kUsage, stdout);
      return 0;
    }
    if (std::strcmp(argv[i], "--version") == 0) {
      std::puts("orvanta " ORVANTA_VERSION);
      return 0;
    }
  }
  if (!displayGiven(argc, argv)) {
    std::fputs(
        "orvanta: no display (DISPLAY and WAYLAND_DISPLAY are not set); the windows need one.\n"
        "Without a display, orvanta-ruby puts ruby on a text file.\n",
        stderr);
    return 1;
  }
  // A signal in the middle of a run removes the run's exchange file and its folder.
  orvanta::platform::removeTemporaryFilesOnSignal();
  QApplication application(argc, argv);
  // Qt has taken its own options out of argv; the program takes no other argument.
  if (argc > 1) {
    std::fprintf(stderr, "orvanta: unknown argument %s\nTry 'orvanta --help'.\n", argv[1]);
    return 2;
  }
  return orvanta::ui::runTool();
}
