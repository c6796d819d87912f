#!/usr/bin/env bash
# The peak resident memory (/usr/bin/time -v) of `rtav record` whatever a program stream's
# length and interleave, from a file and from standard input (`cat SOURCE | rtav record DEST -`,
# the library's host-function source, which cannot seek):
#
#   short     the 60 s 720x480 8 Mbit/s stream of the record benchmark (scripts/make-fixtures.sh)
#   long      MINUTES copies of a 60 s 720x480 2 Mbit/s stream on one time line (bench/memory/
#             packs.py), about 15 MB a minute: two hours make 1.8 GB
#
# each interleaved as ffmpeg wrote it, and late: all but its first 20 audio packs moved behind
# the video, so that the audio lies the whole length of the video behind it. From a file the
# streams are read through two positions of the file; from standard input a late source is
# refused once the video read ahead fills the library's bound. Each line shows the result
# (recorded, with `rtav check`'s verdict, or the tool's message), the wall time and the peak.
#
#   bench/memory/run.sh [--minutes N] [--rtav PATH] [--sources DIR] [--build DIR]
#
# --sources keeps the generated sources in DIR for the next run (made again only when missing);
# --build is the folder the tool is built in when --rtav is not given (default build-bench).
set -euo pipefail
cd "$(dirname "$0")/../.."

minutes=120 rtav="" sources="" build=build-bench
while [ $# -gt 0 ]; do
  case $1 in
    --minutes) minutes=$2; shift 2 ;;
    --rtav) rtav=$2; shift 2 ;;
    --sources) sources=$2; shift 2 ;;
    --build) build=$2; shift 2 ;;
    *) echo "usage: $0 [--minutes N] [--rtav PATH] [--sources DIR] [--build DIR]" >&2; exit 2 ;;
  esac
done

. bench/lib.sh
bench_prepare

# ---- sources ----

short=$sources/short.mpg
[ -s "$short" ] || scripts/make-fixtures.sh --long 60 "$short"
minute=$sources/minute-2mbit.mpg
[ -s "$minute" ] || ffmpeg -hide_banner -loglevel error -y \
  -f lavfi -i "testsrc2=size=720x480:rate=30000/1001:duration=60" \
  -f lavfi -i "sine=frequency=440:beep_factor=4:sample_rate=48000:duration=60" \
  -c:v mpeg2video -pix_fmt yuv420p -g 15 -bf 2 -b:v 2000k -minrate 2000k -maxrate 2000k -bufsize 1835k \
  -aspect 4:3 -c:a mp2 -b:a 192k -ac 2 -f dvd -muxrate 10080k -packetsize 2048 "$minute"
made() { # name source packs.py-options...
  local out=$sources/$1.mpg src=$2
  shift 2
  [ -s "$out" ] || bench/memory/packs.py "$src" "$out" "$@"
  echo "$out"
}
short_late=$(made short-late "$short" --keep 20)
long=$(made "long-$minutes" "$minute" --copies "$minutes")
long_late=$(made "long-$minutes-late" "$minute" --copies "$minutes" --keep 20)

# ---- measuring ----

megabytes() { awk -v b="$(stat -L -c %s "$1")" 'BEGIN { printf "%.0f", b / 1e6 }'; }

# One recording: from the file, or piped through standard input.
record() { # label source file|stdin
  local label=$1 src=$2 how=$3 start end result
  rm -rf "$work/out"
  sync
  start=$(date +%s%N)
  if [ "$how" = file ]; then
    /usr/bin/time -v -o "$work/time.log" "$rtav" record "$work/out" "$src" -q 2>"$work/stderr.log" || true
  else
    cat "$src" | /usr/bin/time -v -o "$work/time.log" "$rtav" record "$work/out" - -q 2>"$work/stderr.log" || true
  fi
  end=$(date +%s%N)
  if [ -d "$work/out/DVD_RTAV" ]; then
    result="recorded, check: $("$rtav" check "$work/out" >/dev/null 2>&1 && echo clean || echo FAILED)"
  else
    result="refused: $(sed 's/^rtav: //' "$work/stderr.log" | head -1)"
  fi
  awk -v l="$label" -v h="$how" -v mb="$(megabytes "$src")" -v ns=$((end - start)) \
    -v kb="$(sed -n 's/.*Maximum resident set size (kbytes): //p' "$work/time.log")" -v r="$result" \
    'BEGIN { printf "%-22s %-6s %7d MB %8.2f s %8.1f MB  %s\n", l, h, mb, ns / 1e9, kb / 1024, r }'
  rm -rf "$work/out"
}

printf '%-22s %-6s %10s %10s %11s  %s\n' "source" "from" "size" "wall" "peak" "result"
for how in file stdin; do
  record "60 s interleaved" "$short" $how
  record "60 s late audio" "$short_late" $how
  record "$minutes min interleaved" "$long" $how
  record "$minutes min late audio" "$long_late" $how
done
