#!/usr/bin/env bash
# install_test.sh BUILD_DIR SOURCE_DIR VERSION: `cmake --install` into a fresh prefix, then the
# installed tree is checked (check_installed.sh).
set -euo pipefail
build_dir=$1 source_dir=$2 version=$3
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cmake --install "$build_dir" --prefix "$scratch/prefix" >"$scratch/install.log" ||
  { cat "$scratch/install.log" >&2; exit 1; }
bash "$(dirname "$0")/check_installed.sh" "$scratch/prefix" "$scratch/prefix" "$source_dir" "$build_dir" "$version"
