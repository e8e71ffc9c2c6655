// orvanta-make-icons OUTDIR: writes the program's icon as OUTDIR/<N>x<N>/apps/orvanta.png for the
// sizes desktop menus ask for, from the same drawing the windows show. Run by the build.
#include <QDir>
#include <QString>
#include <cstdio>

#include "ui/qt/program_icon.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("Usage: orvanta-make-icons OUTDIR\n", stderr);
    return 2;
  }
  const QString outDir = QString::fromLocal8Bit(argv[1]);
  for (const int size : {16, 32, 48, 64, 128, 256}) {
    const QString folder = QStringLiteral("%1/%2x%2/apps").arg(outDir).arg(size);
    const QString file = folder + QStringLiteral("/orvanta.png");
    if (!QDir().mkpath(folder) || !orvanta::ui::programIconImage(size).save(file, "PNG")) {
      std::fprintf(stderr, "orvanta-make-icons: cannot write %s\n", file.toLocal8Bit().constData());
      return 1;
    }
  }
  return 0;
}
