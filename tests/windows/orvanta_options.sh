#!/usr/bin/env bash
# orvanta.exe's command line under Wine: --help and --version answer on standard output (the
# caller gave one) and start no window; an unknown argument is refused with status 2.
#   orvanta_options.sh WINE_RUN ORVANTA_EXE VERSION
set -uo pipefail
wine_run=$1 orvanta=$2 version=$3
status=0
fail() { echo "FAIL: $*"; status=1; }

out=$("$wine_run" "$orvanta" --version) || fail "--version exited with $?"
[ "$out" = "orvanta $version" ] || fail "--version printed '$out'"

out=$("$wine_run" "$orvanta" --help) || fail "--help exited with $?"
grep -q '^Usage: orvanta.exe' <<<"$out" || fail "--help printed no usage: $out"
grep -q '自動ルビ振り' <<<"$out" || fail "--help lost its Japanese: $out"

err=$("$wine_run" "$orvanta" --bogus 2>&1 >/dev/null)
code=$?
[ $code -eq 2 ] || fail "an unknown argument exited with $code"
grep -q "unknown argument --bogus" <<<"$err" || fail "an unknown argument said '$err'"
exit $status
