#!/usr/bin/env bash
# The whole way under Wine on an Xvfb display of its own, in a fresh prefix of its own: the installer
# run silently (it registers orvanta-host.exe); the installed orvanta-host.exe started by hand with a
# Japanese document, which stays up, and the text selected through its control object; the installed
# orvanta.exe pressed with xdotool: 自動ルビ振り places group ruby over each kanji run of the
# selection, then the manual ruby window's ルビをふる sets the group ruby typed into its reading
# field. The ruby is read back from the host each time.
#   end_to_end_on_x11.sh WINE_RUN INSTALLER HOST_CONTROL_TOOL WORK_DIR
set -uo pipefail
wine_run=$(realpath "$1") installer=$(realpath "$2") tool=$(realpath "$3") work=$4
source "$(dirname "$0")/wine_on_x11.sh"
fail() {
  echo "FAIL: $*"
  for log in host.err orvanta.err; do [ -s "$work/$log" ] && { echo "$log:"; cat "$work/$log"; }; done
  exit 1
}
# The driver's arguments and output are Japanese: UTF-8 on both sides.
control() { LC_ALL=C.UTF-8 ORVANTA_WINE_TIMEOUT=60 "$wine_run" "$tool" "$@" | tr -d '\r'; }
document() { control document; }
has() { document | grep -qF "$1"; }
ruby() { printf '{"start": %d, "length": %d, "type": "group", "string": "%s"}' "$@"; }
click() {  # click WINDOW CAPTION [N]: a press of the mouse on the control, as the user makes it
  local at
  at=$(control center "$@") || fail "no control $2 in $1"
  # shellcheck disable=SC2086
  xdotool mousemove $at click 1
}

# 1. The installer, silently.
"$wine_run" "$installer" /S || fail "the installer exited with $?"
programs='C:\Program Files\Orvanta'

# 2. The host by hand with the document; it stays up until the end of the test.
printf '今日は東京へ行く。' >"$work/document.txt"
(cd "$work" && ORVANTA_WINE_TIMEOUT=280 "$wine_run" "$programs\\orvanta-host.exe" document.txt \
  >"$work/host.out" 2>"$work/host.err") &
pids+=("$!")
wait_for "the host's start" control running
has '"text": "今日は東京へ行く。"' || fail "the host did not open the document: $(document)"
control select 0 9 || fail "the selection was refused"

# 3. orvanta.exe, installed; the exchange file goes into the current folder.
(cd "$work" && ORVANTA_WINE_TIMEOUT=280 "$wine_run" "$programs\\orvanta.exe" \
  >"$work/orvanta.out" 2>"$work/orvanta.err"; echo $? >"$work/orvanta.status") &
pids+=("$!")
window() { xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n1; }
shown() { [ -n "$(window "$1")" ]; }
wait_for "the main window" shown 自動ルビ振り
wait_for "the manual ruby window" shown 手動ルビ振り
# Both windows open at the top left of the screen, the manual one over the main one's button.
control move 手動ルビ振り 480 40 || fail "the manual ruby window could not be moved"
click 自動ルビ振り 自動ルビ振り
# The input method under Wine has no readings: every kanji run gets group ruby with an empty reading.
wait_for "the automatic ruby" has "$(ruby 0 2 '')"
after=$(document)
echo "after 自動ルビ振り: $after"
for run in "$(ruby 0 2 '')" "$(ruby 3 2 '')" "$(ruby 6 1 '')"; do
  grep -qF "$run" <<<"$after" || fail "no ruby $run"
done
[ "$(grep -o '"start"' <<<"$after" | wc -l)" -eq 3 ] || fail "other ruby than the three runs"

# 4. Group ruby over 東京 from the manual window, the reading typed into its field.
control select 3 2 || fail "the selection was refused"
at=$(control center 手動ルビ振り ルビをふる 2) || fail "no second ルビをふる in the manual ruby window"
read -r x y <<<"$at"
xdotool mousemove $((x - 150)) "$y" click 1  # the reading field, left of its button
# xdotool types kana by mapping them onto a spare key, and Wine loses the first key pressed after
# that first change of the keyboard map: a kana typed and rubbed out first, then the reading.
xdotool type --delay 80 と
xdotool key BackSpace
xdotool type --delay 80 とうきょう
click 手動ルビ振り ルビをふる 2
wait_for "the group ruby of the manual window" has "$(ruby 3 2 とうきょう)"
after=$(document)
echo "after ルビをふる: $after"
for run in "$(ruby 0 2 '')" "$(ruby 6 1 '')"; do
  grep -qF "$run" <<<"$after" || fail "the ruby $run of the automatic run was lost"
done
[ -s "$work/orvanta.status" ] && fail "orvanta.exe ended with $(cat "$work/orvanta.status")"
shown 'Orvanta for InDesign 2' && fail "a failure was shown"
echo "automatic ruby and group ruby from the manual window reached the host's document"
