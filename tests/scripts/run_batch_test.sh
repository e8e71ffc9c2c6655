#!/usr/bin/env bash
# run_batch_test.sh SOURCE_DIR BUILD_DIR: scripts/run without a display, as a user calls it from
# another folder with a relative FILE: it reads that file, shows the exchange file, and leaves no
# temporary file or folder behind; a FILE that does not exist is refused before anything runs.
set -euo pipefail
source_dir=$1 build_dir=$2
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$scratch/tmp" "$scratch/texts"
printf '食べ物を東京へ\n' >"$scratch/texts/my text.txt"

run() {
  (cd "$scratch" && env -u DISPLAY -u WAYLAND_DISPLAY TMPDIR="$scratch/tmp" ORVANTA_BUILD_DIR="$build_dir" \
    bash "$source_dir/scripts/run" "$@")
}

failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

if out=$(run "texts/my text.txt" 2>"$scratch/err"); then
  [[ $out == *'<cRuby:1><cRubyString:とうきょう><cMojiRuby:0>東京<cRuby:><cRubyString:><cMojiRuby:>へ'* ]] ||
    fail "the output does not show the file's ruby: $out"
else
  fail "scripts/run failed on a relative FILE: $(cat "$scratch/err")"
fi
[ -z "$(ls -A "$scratch/tmp")" ] || fail "left behind in TMPDIR: $(ls -A "$scratch/tmp")"
[ ! -e "$scratch/importTagText.txt" ] || fail "wrote importTagText.txt into the caller's folder"

if run "texts/missing.txt" >/dev/null 2>"$scratch/err"; then
  fail "scripts/run accepted a FILE that does not exist"
else
  grep -qF "$scratch/texts/missing.txt" "$scratch/err" || fail "the refusal does not name the file: $(cat "$scratch/err")"
fi

[ "$failures" -eq 0 ]
