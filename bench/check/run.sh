#!/usr/bin/env bash
# Builds the tool and the check benchmark, records a generated 600 s program stream (not kept)
# and times `rtav check` of it against a plain read of its movie file.
#   bench/check/run.sh [BUILD_DIR] [SECONDS]
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build-bench}
seconds=${2:-600}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DRTAV_BUILD_BENCH=ON -DRTAV_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" --target check_bench rtav_cli tolvane quessa firnel >/dev/null
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
scripts/make-fixtures.sh --long "$seconds" "$tmp/source.mpg"
mkdir "$tmp/recording"
"$build/bin/rtav" record "$tmp/recording" "$tmp/source.mpg" -q
rm -f "$tmp/source.mpg"
echo "== $seconds s"
"$build/bin/check_bench" "$build/bin/rtav" "$tmp/recording"
