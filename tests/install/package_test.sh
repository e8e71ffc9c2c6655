#!/usr/bin/env bash
# package_test.sh BUILD_DIR SOURCE_DIR VERSION: CPack makes the Debian packages (orvanta, and
# orvanta-writer where it is built), lintian finds no error in them, their control fields are
# checked, they are unpacked into a scratch root (dpkg-deb -x) and the tree is checked
# (check_installed.sh) as installed under /usr.
set -euo pipefail
build_dir=$1 source_dir=$2 version=$3
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
(cd "$scratch" && cpack -G DEB --config "$build_dir/CPackConfig.cmake" -B "$scratch/out") >"$scratch/cpack.log" 2>&1 ||
  { cat "$scratch/cpack.log" >&2; exit 1; }
package=$(ls "$scratch"/out/orvanta_*.deb)
echo "package: $(basename "$package"), $(du -k "$package" | cut -f1) kB"

failures=0
depends=$(dpkg-deb -f "$package" Depends)
echo "Depends: $depends"
needed=(libmecab2 mecab-ipadic-utf8 mecab-utils kanjidic-xml unicode-data libsystemd0 dbus)
[ -x "$build_dir/bin/orvanta" ] && needed+=(libqt6widgets6 fonts-ipafont-gothic)
for package_name in "${needed[@]}"; do
  grep -qE "(^|[ ,|])$package_name( |,|$)" <<<"$depends" || {
    echo "FAIL: Depends lacks $package_name" >&2
    failures=$((failures + 1))
  }
done
[ "$(dpkg-deb -f "$package" Version)" = "$version" ] || { echo "FAIL: the package's version is not $version" >&2; failures=$((failures + 1)); }
recommends=$(dpkg-deb -f "$package" Recommends)
echo "Recommends: $recommends"
grep -qE "(^|[ ,|])skkdic-extra( |,|$)" <<<"$recommends" || {
  echo "FAIL: Recommends lacks skkdic-extra" >&2
  failures=$((failures + 1))
}

packages=("$package")
if [ -x "$build_dir/bin/orvanta-writer" ]; then
  writer=$(ls "$scratch"/out/orvanta-writer_*.deb 2>/dev/null || true)
  if [ -z "$writer" ]; then
    echo "FAIL: no package orvanta-writer" >&2
    failures=$((failures + 1))
  else
    echo "package: $(basename "$writer"), $(du -k "$writer" | cut -f1) kB; Depends: $(dpkg-deb -f "$writer" Depends)"
    grep -qF "orvanta (= $version)" <<<"$(dpkg-deb -f "$writer" Depends)" || {
      echo "FAIL: orvanta-writer does not depend on orvanta $version" >&2
      failures=$((failures + 1))
    }
    dpkg-deb -c "$package" | grep -q "/orvanta-writer$" && {
      echo "FAIL: orvanta-writer is in the main package, where a user cannot leave it out" >&2
      failures=$((failures + 1))
    }
    packages+=("$writer")
  fi
fi

# Debian's own check of a package: no error (warnings and notes are shown, not failed on).
if command -v lintian >/dev/null; then
  for deb in "${packages[@]}"; do
    report=$(lintian --no-cfg "$deb" 2>&1) || true
    [ -n "$report" ] && echo "lintian $(basename "$deb"):" && echo "$report"
    if grep -q '^E: ' <<<"$report"; then
      echo "FAIL: lintian reports errors in $(basename "$deb")" >&2
      failures=$((failures + 1))
    fi
  done
else
  echo "FAIL: lintian is not installed (Debian package lintian)" >&2
  failures=$((failures + 1))
fi

for deb in "${packages[@]}"; do dpkg-deb -x "$deb" "$scratch/root"; done
bash "$(dirname "$0")/check_installed.sh" "$scratch/root/usr" /usr "$source_dir" "$build_dir" "$version" ||
  failures=$((failures + 1))
[ "$failures" -eq 0 ]
