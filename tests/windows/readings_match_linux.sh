#!/usr/bin/env bash
# orvanta-ruby.exe under Wine and orvanta-ruby on Linux, given the same text and reading table,
# write the same bytes: to a file (-o FILE) and to standard output (-o -); and with a scope, whose
# grades Windows carries in the program, the same runs and grades.
#   readings_match_linux.sh LINUX_ORVANTA_RUBY WINE_RUN WINDOWS_ORVANTA_RUBY FIXTURES WORK_DIR
set -euo pipefail
linux=$1 wine_run=$2 windows=$3 fixtures=$4 work=$5
rm -rf "$work" && mkdir -p "$work"
status=0
for text in "$fixtures"/varied.txt; do
  name=$(basename "$text" .txt)
  table="$fixtures/$name-readings.tsv"
  "$linux" --readings "$table" -o "$work/$name.linux" "$text"
  "$wine_run" "$windows" --readings "$table" -o "$work/$name.windows" "$text"
  "$linux" --readings "$table" -o - "$text" >"$work/$name.linux.stdout"
  "$wine_run" "$windows" --readings "$table" -o - "$text" >"$work/$name.windows.stdout"
  for kind in "" .stdout; do
    if cmp "$work/$name.linux$kind" "$work/$name.windows$kind"; then
      echo "$name$kind: $(wc -c <"$work/$name.linux$kind") bytes, identical"
    else
      status=1
    fi
  done
done
# A text whose runs are single words: Windows has no analyzer to split a run into its words.
options=(--readings "$fixtures/scopes-readings.tsv" --scope grade-3 --first-only --format json -o -)
"$linux" --no-settings "${options[@]}" "$fixtures/scopes.txt" >"$work/scopes.linux"
"$wine_run" "$windows" --no-settings "${options[@]}" "$fixtures/scopes.txt" >"$work/scopes.windows"
if cmp "$work/scopes.linux" "$work/scopes.windows"; then
  echo "scopes: $(wc -c <"$work/scopes.linux") bytes, identical"
else
  status=1
fi
exit $status
