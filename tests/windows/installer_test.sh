#!/usr/bin/env bash
# The NSIS installer run silently in a fresh Wine prefix of its own: the programs, the docs, the
# Start-menu shortcut and the uninstall entry are there, the installed orvanta.exe runs; then the
# silent uninstaller removes them all.
#   installer_test.sh WINE_RUN INSTALLER PREFIX VERSION
set -uo pipefail
wine_run=$1 installer=$2 prefix=$3 version=$4
export ORVANTA_WINEPREFIX=$prefix
status=0
fail() { echo "FAIL: $*"; status=1; }
cleanup() {
  WINEPREFIX=$prefix /usr/lib/wine/wineserver -k >/dev/null 2>&1
  rm -rf "$prefix" "$prefix.lock"
}
trap cleanup EXIT
rm -rf "$prefix"

"$wine_run" "$installer" /S || fail "the installer exited with $?"
dir="$prefix/drive_c/Program Files/Orvanta"
menu="$prefix/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/Orvanta"
for file in orvanta.exe orvanta-ruby.exe Uninstall.exe docs/README.md docs/WINDOWS.md; do
  [ -f "$dir/$file" ] || fail "not installed: $file"
done
[ -f "$menu/Orvanta.lnk" ] || fail "no Start-menu shortcut"
key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Orvanta'
"$wine_run" reg query "$key" /v DisplayVersion | grep -q "$version" || fail "no uninstall entry"
out=$("$wine_run" 'C:\Program Files\Orvanta\orvanta.exe' --version)
[ "$out" = "orvanta $version" ] || fail "the installed orvanta.exe printed '$out'"
if [ -f "$dir/orvanta-host.exe" ]; then
  "$wine_run" reg query 'HKLM\Software\Classes\InDesign.Application' >/dev/null ||
    fail "orvanta-host.exe was not registered"
fi
ls -R "$dir" "$menu"

# The uninstaller copies itself away and returns at once; its copy does the work.
"$wine_run" "C:\\Program Files\\Orvanta\\Uninstall.exe" /S || fail "the uninstaller exited with $?"
for _ in $(seq 1 60); do
  [ -e "$dir" ] || break
  sleep 1
done
[ -e "$dir" ] && fail "left behind: $(ls -R "$dir")"
[ -e "$menu" ] && fail "the Start-menu folder is left"
"$wine_run" reg query "$key" >/dev/null 2>&1 && fail "the uninstall entry is left"
[ $status -eq 0 ] && echo "installed, ran and uninstalled"
exit $status
