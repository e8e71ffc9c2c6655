#!/usr/bin/env bash
# orvanta.exe itself under Wine on an Xvfb display of its own, driven with xdotool: both windows
# open; closing the manual ruby window leaves the main window; a press of 自動ルビ振り reaches COM,
# where no layout application is registered in the test's own fresh prefix, and that failure comes in
# the message box "Orvanta for InDesign 2", which Enter closes, and on standard error; closing the
# main window ends the program with status 0.
#   orvanta_exe_on_x11.sh WINE_RUN ORVANTA_EXE WORK_DIR
set -uo pipefail
wine_run=$(realpath "$1") orvanta=$(realpath "$2") work=$3
source "$(dirname "$0")/wine_on_x11.sh"

# The prefix is made before the program starts, so that the waits below are the program's alone.
"$(dirname "$0")/../../scripts/wine-prefix" "$ORVANTA_WINEPREFIX" || { echo "FAIL: no Wine prefix"; exit 1; }

# The exchange file would be written into the current folder.
(cd "$work" && "$wine_run" "$orvanta" >"$work/out" 2>"$work/err"; echo $? >"$work/status") &
pids+=("$!")
window() { xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n1; }
shown() { [ -n "$(window "$1")" ]; }
gone() { [ -z "$(window "$1")" ]; }
wait_for "the main window" shown 自動ルビ振り
wait_for "the manual ruby window" shown 手動ルビ振り
# The manual ruby window, shown last, is the active one: Alt+F4 closes it alone. The main window is
# active then, its first control 自動ルビ振り has the focus, and Space presses it.
xdotool key alt+F4
wait_for "the manual ruby window's end" gone 手動ルビ振り
shown 自動ルビ振り || { echo "FAIL: closing the manual ruby window closed the main window"; exit 1; }
xdotool key space
wait_for "the message box" shown 'Orvanta for InDesign 2'
xdotool key Return
wait_for "the message box's end" gone 'Orvanta for InDesign 2'

# Alt+F4 once the main window is active again, which Wine makes it a moment after the box's end.
ended() { test -s "$work/status"; }
for _ in 1 2 3 4 5; do
  sleep 1
  xdotool key alt+F4
  ended && break
  sleep 1
  ended && break
done
wait_for "the program's end" ended
status=$(cat "$work/status")
echo "orvanta.exe ended with $status; its standard error:"
cat "$work/err"
[ "$status" -eq 0 ] || { echo "FAIL: orvanta.exe ended with $status"; exit 1; }
grep -q '^orvanta: 自動ルビ振りを最後まで実行できませんでした。.*InDesign.Application' "$work/err" ||
  { echo "FAIL: the failure of the press is not on standard error"; exit 1; }
echo "both windows opened, the press reached the application, closing ended the program"
