# Shared by the project's scripts: installs what the build and the tests need, then configures
# and builds incrementally. Sourced, not run.

ORVANTA_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

# Debian packages the project needs: toolchain and test libraries, MeCab with IPAdic and SKK's
# large dictionary (skkdic-extra: the readings of compounds that IPAdic lacks), sd-bus and
# the D-Bus daemon, Qt 6 Widgets with a Japanese font, Qt's own Japanese translations and Xvfb,
# ICU (the host window's Japanese line breaking), ImageMagick (the screenshots), clang's fuzzing
# runtime, kakasi and the Japanese manual pages for the benchmarks, LibreOffice Writer (the office
# with its windows, which the user sees) with its SDK for orvanta-writer, pdftoppm for the picture
# of its page, headless Chromium for the HTML test, openbox (a window manager, for the test of where
# the windows open), and what the Debian package and its test use (dpkg-shlibdeps, file, groff,
# desktop-file-validate and lintian).
ORVANTA_PACKAGES=(
  cmake g++ make python3 pkg-config
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  mecab libmecab-dev mecab-ipadic-utf8 mecab-utils skkdic-extra zlib1g-dev libbz2-dev
  # The standard forms of variant kanji (髙 → 高), read at run time: KANJIDIC2 and Unicode's data;
  # KANJIDIC2 also gives the table of single kanji's readings built into the program.
  kanjidic-xml unicode-data
  libsystemd-dev dbus dbus-daemon
  qt6-base-dev libgl-dev xvfb xauth fonts-ipafont-gothic xdg-utils qt6-translations-l10n openbox
  libicu-dev imagemagick
  clang libclang-rt-14-dev
  kakasi manpages-ja
  dpkg-dev file groff-base desktop-file-utils lintian
  chromium
  libreoffice-writer libreoffice-dev poppler-utils
  # The Windows build: the mingw-w64 cross compiler (posix threads) and Wine to run its tests;
  # widl (mingw-w64-tools) with Wine's .idl files (libwine-dev) for orvanta-host.exe's type library;
  # makensis (with its 64-bit stubs) for the installer, and for the picture of the windows xdotool
  # and the locale sources from which a Japanese locale is made.
  g++-mingw-w64-x86-64-posix wine64 mingw-w64-tools libwine-dev
  nsis xdotool locales
)


# Installed, whether or not it is held at its version ("hold ok installed").
orvanta_is_installed() {
  dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -qE '^(install|hold) ok installed$'
}

# Installs what is missing of ORVANTA_PACKAGES and never removes an installed package: where
# apt-get would remove one (a package that conflicts with one of ours), it stops and says which.
# LibreOffice Writer without its windows (libreoffice-writer-nogui), where it is what is installed,
# is used as it is instead of the office with windows, which would replace it.
orvanta_install_packages() {
  local missing=() package
  for package in "${ORVANTA_PACKAGES[@]}"; do
    if [ "$package" = libreoffice-writer ] && ! orvanta_is_installed libreoffice-writer &&
      orvanta_is_installed libreoffice-writer-nogui; then
      echo "LibreOffice Writer is installed without its windows (libreoffice-writer-nogui): the tests use it," \
        "but scripts/run --writer cannot show Writer's window with it. The office with windows is the package" \
        "libreoffice-writer, which replaces libreoffice-writer-nogui (apt-get install libreoffice-writer)." >&2
      continue
    fi
    orvanta_is_installed "$package" || missing+=("$package")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  local sudo=
  if [ "$(id -u)" -ne 0 ]; then
    command -v sudo >/dev/null || { echo "need root or sudo to install: ${missing[*]}" >&2; return 1; }
    sudo=sudo
  fi
  echo "Installing: ${missing[*]}" >&2
  $sudo env DEBIAN_FRONTEND=noninteractive apt-get update -qq >&2
  # A dry run first, to name what would go; --no-remove as well, so that apt-get itself refuses.
  local removed
  removed=$(env DEBIAN_FRONTEND=noninteractive apt-get install -s --no-install-recommends "${missing[@]}" 2>/dev/null |
    sed -n 's/^Remv \([^ ]*\).*/\1/p' | tr '\n' ' ')
  if [ -n "$removed" ]; then
    echo "Not installing ${missing[*]}: apt-get would remove these installed packages: $removed" >&2
    echo "Nothing was changed. Install what is missing by hand once you have decided about those." >&2
    return 1
  fi
  $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends --no-remove "${missing[@]}" >&2
}

# orvanta_build BUILD_DIR [CMAKE_ARGS...]: configures once, then builds what changed.
orvanta_build() {
  local dir=$1; shift
  if [ ! -f "$dir/CMakeCache.txt" ]; then
    cmake -S "$ORVANTA_ROOT" -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >&2
  fi
  cmake --build "$dir" -j "$(nproc)" >&2
}

# orvanta_build_targets BUILD_DIR TARGET...: configures once, then builds only those targets
# (and what they need), not the tests and benchmarks.
orvanta_build_targets() {
  local dir=$1; shift
  if [ ! -f "$dir/CMakeCache.txt" ]; then
    cmake -S "$ORVANTA_ROOT" -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo >&2
  fi
  cmake --build "$dir" -j "$(nproc)" --target "$@" >&2
}

# orvanta_build_windows [CMAKE_ARGS...]: cross-builds the Windows programs into build-windows/; the
# Linux build in build/ must be there (the Windows tests compare against it).
orvanta_build_windows() {
  orvanta_build "$ORVANTA_ROOT/build-windows" -DCMAKE_TOOLCHAIN_FILE="$ORVANTA_ROOT/cmake/toolchain-mingw64.cmake" \
    -DORVANTA_LINUX_BUILD="$ORVANTA_ROOT/build" "$@"
}

# orvanta_wine_session_start / _stop: one fresh Wine prefix per test run (build-windows/wine-prefix),
# its server kept up while the tests run and stopped at the end.
orvanta_wine_session_start() {
  local prefix=$ORVANTA_ROOT/build-windows/wine-prefix
  # The tests on an X display have a prefix of their own, made fresh by the first of them.
  rm -rf "$prefix" "$prefix-x11"
  "$ORVANTA_ROOT/scripts/wine-prefix" "$prefix"
}
orvanta_wine_session_stop() {
  local prefix
  for prefix in "$ORVANTA_ROOT/build-windows/wine-prefix" "$ORVANTA_ROOT/build-windows/wine-prefix-x11"; do
    [ -d "$prefix" ] && { WINEPREFIX=$prefix /usr/lib/wine/wineserver -k >/dev/null 2>&1 || true; }
  done
  return 0
}
