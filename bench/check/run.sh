#!/usr/bin/env bash
# Builds the tool and the check benchmark, records a generated 600 s program stream (not kept)
# and times `rtav check` of it against a plain read of its movie file; then the same for a
# recording of 99 programs of 6 s (as many as it may hold), where what the check spends on each VOB shows.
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
rm -rf "$tmp/recording"

scripts/make-fixtures.sh --long 6 "$tmp/short.mpg"
mkdir "$tmp/recording"
"$build/bin/rtav" record "$tmp/recording" $(printf "$tmp/short.mpg %.0s" $(seq 99)) -q
echo "== 99 programs of 6 s"
"$build/bin/check_bench" "$build/bin/rtav" "$tmp/recording"
