#!/usr/bin/env bash
# orvanta-ruby.exe under Wine and orvanta-ruby on Linux, given the same text and reading table,
# write the same bytes: to a file (-o FILE) and to standard output (-o -).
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
exit $status
