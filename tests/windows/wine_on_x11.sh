# Sourced by the Windows tests that drive programs on X: a fresh Wine prefix and an Xvfb display of
# the test's own under $work (set before sourcing), both ended at exit with every process started
# into `pids`. `fail` may be redefined after sourcing to say more; `wait_for` calls it.
rm -rf "$work" && mkdir -p "$work"
# A prefix of its own: the COM server tests of the build's prefix register, start and kill servers.
export ORVANTA_WINEPREFIX=$work/prefix
pids=()
cleanup() {
  WINEPREFIX=$ORVANTA_WINEPREFIX /usr/lib/wine/wineserver -k >/dev/null 2>&1
  rm -rf "$ORVANTA_WINEPREFIX" "$ORVANTA_WINEPREFIX.lock"
  local i
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do kill "${pids[i]}" 2>/dev/null || true; done
  wait 2>/dev/null || true
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*"
  exit 1
}
wait_for() {  # wait_for WHAT COMMAND...: up to 120 seconds (a busy machine starts Wine slowly)
  local what=$1; shift
  for _ in $(seq 1200); do "$@" && return 0; sleep 0.1; done
  fail "$what did not happen"
}

Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
pids+=("$!")
wait_for "Xvfb's start" test -s "$work/display"
export DISPLAY=":$(head -n1 "$work/display")"
