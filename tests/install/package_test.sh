#!/usr/bin/env bash
# package_test.sh BUILD_DIR SOURCE_DIR VERSION: CPack makes the Debian package, its control fields
# are checked, it is unpacked into a scratch root (dpkg-deb -x) and the tree is checked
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

dpkg-deb -x "$package" "$scratch/root"
bash "$(dirname "$0")/check_installed.sh" "$scratch/root/usr" /usr "$source_dir" "$build_dir" "$version" ||
  failures=$((failures + 1))
[ "$failures" -eq 0 ]
