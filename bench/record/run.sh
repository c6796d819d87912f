#!/usr/bin/env bash
# Builds the recording benchmark and runs it on generated 60 s and 600 s sources (not kept).
#   bench/record/run.sh [BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build-bench}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DRTAV_BUILD_BENCH=ON -DRTAV_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" --target record_bench >/dev/null
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
for seconds in 60 600; do
  scripts/make-fixtures.sh --long "$seconds" "$tmp/source.mpg"
  echo "== $seconds s"
  "$build/bin/record_bench" "$tmp/source.mpg" "$tmp/work"
  rm -f "$tmp/source.mpg"
done
