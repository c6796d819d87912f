#!/usr/bin/env bash
# The speed and peak memory of the rtav tool against plain copies and other multiplexers, on
# program streams made with ffmpeg (scripts/make-fixtures.sh --long). Each contender of a case
# runs RUNS times, the contenders taking turns (the order turns round from run to run); every run
# starts with the source in the page cache, no output of an earlier run and no dirty pages
# waiting to be written back, and its output is removed after it. The table shows each
# contender's median wall time and its largest peak resident memory (/usr/bin/time -v), then
# the ratio of rtav's median to the others'. The processor time in user and in system mode
# (medians) is shown beside it: the user time varies least where the disk's write-back dominates
# the wall time (rtav forces what it writes to the disk; so does the "cp+fsync" contender).
#
#   bench/record/run.sh [--runs N] [--cases "record delete programs"] [--seconds "60 600"]
#                       [--rtav PATH] [--sources DIR] [--build DIR]
#
# Cases:
#   record    `rtav record` of an N-second 720x480 8 Mbit/s program stream, against `cp` of the
#             source (also with the copy forced to the disk, as rtav forces its movie file),
#             `ffmpeg -c copy -f dvd` and, when installed, `mplex -f 8` of its two elementary
#             streams.
#   delete    `rtav delete-program` of a short first program of a recording whose second program
#             is the 600-second source, so that all the rest moves (copied once into a new file),
#             and of a short program between the 600-second and a 60-second source (the data
#             behind copied aside, then taken out in place where the file system can or written
#             back): each once with the short program on whole 4096-byte blocks (an even number
#             of sectors) and once of an odd number of sectors, against `cp` of the remaining
#             movie data, and `cp` with the copy forced to the disk (the deletion forces its data
#             to the disk before the management information, as a copy that must survive a crash
#             would).
#   programs  `rtav record` of 99 programs of 6 seconds, against one program of 594 seconds.
#   es        `rtav record --video V --audio A` of the record case's source as two elementary
#             streams (MPEG-2 video, MP2), against `cp` of both and `ffmpeg -c copy -f dvd` of
#             the pair.
#   ac3       the record case with the audio as AC-3 at 448 kbit/s, against `cp` and `ffmpeg -c
#             copy -f dvd`.
#   lpcm      `rtav record --lpcm` of the record case's source, against `cp` and `ffmpeg -c:v copy
#             -c:a pcm_s16be -f vob`.
#
# --rtav runs another build of the tool (for example the main branch's, to compare); --sources
# keeps the generated sources in DIR for the next run (they are made again only when missing);
# --build is the folder the tool is built in when --rtav is not given (default build-bench).
set -euo pipefail
cd "$(dirname "$0")/../.."

runs=5 cases="record es ac3 lpcm delete programs" lengths="60 600" rtav="" sources="" build=build-bench
while [ $# -gt 0 ]; do
  case $1 in
    --runs) runs=$2; shift 2 ;;
    --cases) cases=$2; shift 2 ;;
    --seconds) lengths=$2; shift 2 ;;
    --rtav) rtav=$2; shift 2 ;;
    --sources) sources=$2; shift 2 ;;
    --build) build=$2; shift 2 ;;
    *) echo "usage: $0 [--runs N] [--cases LIST] [--seconds LIST] [--rtav PATH] [--sources DIR] [--build DIR]" >&2
       exit 2 ;;
  esac
done

. bench/lib.sh
bench_prepare
# A copy forced to the disk before it counts as done.
printf '#!/bin/sh\ncp "$1" "$2" && exec sync "$2"\n' >"$work/durable-copy"
chmod +x "$work/durable-copy"

# Copies of two files (an elementary-stream pair) to one prefix.
printf '#!/bin/sh\ncp "$1" "$3.video" && exec cp "$2" "$3.audio"\n' >"$work/copy-pair"
chmod +x "$work/copy-pair"

# ---- sources ----

# A long program stream of the given seconds, made once.
source_of() { # seconds
  local file=$sources/source-$1.mpg
  [ -s "$file" ] || scripts/make-fixtures.sh --long "$1" "$file"
  echo "$file"
}

# The long program stream of the given seconds with its audio as AC-3, made once.
ac3_source_of() { # seconds
  local file=$sources/source-$1-ac3.mpg src
  src=$(source_of "$1")
  [ -s "$file" ] || ffmpeg -v error -y -i "$src" -map 0:v -map 0:a -c:v copy -c:a ac3 -b:a 448k \
    -f dvd -muxrate 10080k -packetsize 2048 "$file"
  echo "$file"
}

# The long program stream's two elementary streams, made once: prints the video's name; the
# audio's is the same with .mp2.
elementary_of() { # seconds
  local base=$sources/elementary-$1 src
  src=$(source_of "$1")
  [ -s "$base.mp2" ] || ffmpeg -v error -y -i "$src" -map 0:v -c copy -f mpeg2video "$base.m2v" \
    -map 0:a -c copy -f mp2 "$base.mp2"
  echo "$base.m2v"
}

# Sectors of the first VOB of the recording in a folder.
first_vob_sectors() { program_vob_sectors "$1" 1; }

# Sectors of the VOB of program N of the recording in a folder (one VOB a program here).
program_vob_sectors() { # folder program
  "$rtav" info "$1" --json | python3 -c 'import json, sys
print(json.load(sys.stdin)["vobs"][int(sys.argv[1]) - 1]["sectorCount"])' "$2"
}

# The first packs of a source, as many as make a VOB of the given parity (0 even, 1 odd).
short_source() { # parity
  local long file=$sources/short-$1.mpg packs=1000
  long=$(source_of 6)
  if [ ! -s "$file" ]; then
    while :; do
      head -c $((packs * 2048)) "$long" >"$file"
      rm -rf "$work/probe"
      "$rtav" record "$work/probe" "$file" -q
      [ $(($(first_vob_sectors "$work/probe") % 2)) -eq "$1" ] && break
      packs=$((packs + 1))
    done
    rm -rf "$work/probe"
  fi
  echo "$file"
}

# ---- measuring ----

# Runs a command with its own output folder emptied before and removed after; appends its wall
# seconds and peak resident kilobytes to the contender's lists.
declare -A seconds_of user_of system_of peak_of
measure() { # name prepare-function command...
  local name=$1 prepare=$2
  shift 2
  rm -rf "$work/out"
  mkdir -p "$work/out"
  "$prepare"
  sync
  local start end
  start=$(date +%s%N)
  /usr/bin/time -v -o "$work/time.log" "$@" >/dev/null 2>"$work/stderr.log" ||
    { cat "$work/stderr.log" >&2; echo "bench: $name failed" >&2; exit 1; }
  end=$(date +%s%N)
  seconds_of[$name]+="$(awk -v ns=$((end - start)) 'BEGIN { printf "%.4f", ns / 1e9 }') "
  peak_of[$name]+="$(sed -n 's/.*Maximum resident set size (kbytes): //p' "$work/time.log") "
  user_of[$name]+="$(sed -n 's/.*User time (seconds): //p' "$work/time.log") "
  system_of[$name]+="$(sed -n 's/.*System time (seconds): //p' "$work/time.log") "
  rm -rf "$work/out"
  sync
}

median() { tr ' ' '\n' | grep . | sort -g | awk '{ v[NR] = $1 } END { print (NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2) }'; }
largest() { tr ' ' '\n' | grep . | sort -g | tail -1; }

# Runs every contender `runs` times, taking turns. Each contender is "name|prepare|command".
race() {
  local -a contenders=("$@")
  local count=${#contenders[@]} run i name prepare command
  seconds_of=() user_of=() system_of=() peak_of=()
  for ((run = 0; run < runs; run++)); do
    for ((i = 0; i < count; i++)); do
      IFS='|' read -r name prepare command <<<"${contenders[$(((i + run) % count))]}"
      # shellcheck disable=SC2086  # the command is split into its words on purpose
      measure "$name" "$prepare" $command
    done
  done
}

# The table of the last race, then rtav's median over each other contender's.
report() { # megabytes contender-names...
  local mb=$1 name s
  shift
  printf '%-12s %10s %9s %8s %8s %9s\n' "" "median s" "MB/s" "user s" "sys s" "peak MB"
  for name in "$@"; do
    s=$(median <<<"${seconds_of[$name]}")
    awk -v n="$name" -v s="$s" -v mb="$mb" -v user="$(median <<<"${user_of[$name]}")" \
      -v sys="$(median <<<"${system_of[$name]}")" -v kb="$(largest <<<"${peak_of[$name]}")" \
      'BEGIN { printf "%-12s %10.3f %9.0f %8.2f %8.2f %9.1f\n", n, s, mb / s, user, sys, kb / 1024 }'
  done
  local first=$1
  shift
  for name in "$@"; do
    awk -v a="$(median <<<"${seconds_of[$first]}")" -v b="$(median <<<"${seconds_of[$name]}")" -v x="$first" -v y="$name" \
      'BEGIN { printf "%s / %s = %.2f\n", x, y, a / b }'
  done
}

megabytes() { awk -v b="$(stat -L -c %s "$1")" 'BEGIN { printf "%.1f", b / 1e6 }'; }
none() { :; }

# ---- cases ----

record_case() { # seconds
  local src elementary=""
  src=$(source_of "$1")
  cat "$src" >/dev/null
  local -a contenders=(
    "rtav|none|$rtav record $work/out/rec $src -q"
    "cp|none|cp $src $work/out/copy.mpg"
    "cp+fsync|none|$work/durable-copy $src $work/out/copy.mpg"
    "ffmpeg|none|ffmpeg -v error -y -i $src -map 0:v -map 0:a -c copy -f dvd $work/out/ffmpeg.vob"
  )
  local names=(rtav cp cp+fsync ffmpeg)
  if command -v mplex >/dev/null; then
    elementary=$work/elementary
    mkdir -p "$elementary"
    ffmpeg -v error -y -i "$src" -map 0:v -c copy -f mpeg2video "$elementary/video.m2v" -map 0:a -c copy -f mp2 "$elementary/audio.mp2"
    contenders+=("mplex|none|mplex -v 0 -f 8 -o $work/out/mplex.mpg $elementary/video.m2v $elementary/audio.mp2")
    names+=(mplex)
  fi
  echo "== record, $1 s ($(megabytes "$src") MB source), $runs runs each"
  race "${contenders[@]}"
  report "$(megabytes "$src")" "${names[@]}"
  command -v mplex >/dev/null || echo "(mplex is not installed: no mplex contender)"
  rm -rf "$elementary"
}

# rtav against cp of the source files and one other multiplexer, then the table.
race_three() { # title megabytes rtav-command cp-command other-command
  echo "== $1, $runs runs each"
  race "rtav|none|$3" "cp|none|$4" "ffmpeg|none|$5"
  report "$2" rtav cp ffmpeg
}

es_case() { # seconds
  local video audio
  video=$(elementary_of "$1")
  audio=${video%.m2v}.mp2
  cat "$video" "$audio" >/dev/null
  race_three "record two elementary streams, $1 s ($(megabytes "$video") + $(megabytes "$audio") MB)" \
    "$(awk -v a="$(megabytes "$video")" -v b="$(megabytes "$audio")" 'BEGIN { print a + b }')" \
    "$rtav record $work/out/rec --video $video --audio $audio -q" \
    "$work/copy-pair $video $audio $work/out/copy" \
    "ffmpeg -v error -y -i $video -i $audio -map 0:v -map 1:a -c copy -f dvd $work/out/ffmpeg.vob"
}

# rtav against cp of one source and ffmpeg's program stream of it with the given codecs.
race_one_source() { # title seconds source rtav-options ffmpeg-options
  cat "$3" >/dev/null
  race_three "$1, $2 s ($(megabytes "$3") MB source)" "$(megabytes "$3")" \
    "$rtav record $work/out/rec $3 $4 -q" "cp $3 $work/out/copy.mpg" \
    "ffmpeg -v error -y -i $3 -map 0:v -map 0:a $5 $work/out/ffmpeg.vob"
}

ac3_case() { race_one_source "record with AC-3 audio" "$1" "$(ac3_source_of "$1")" "" "-c copy -f dvd"; }

lpcm_case() {
  race_one_source "record --lpcm" "$1" "$(source_of "$1")" --lpcm "-c:v copy -c:a pcm_s16be -f vob"
}

restore_recording() { rm -rf "$work/edit"; cp -a "$work/pristine" "$work/edit"; }

delete_case() { # parity of the short VOB's sectors, and where it lies: first or middle
  local short long label program
  short=$(short_source "$1")
  long=$(source_of 600)
  label=$([ "$1" -eq 0 ] && echo "on whole blocks" || echo "of an odd number of sectors")
  rm -rf "$work/pristine" "$work/edit"
  if [ "$2" = first ]; then
    "$rtav" record "$work/pristine" "$short" --title short "$long" --title long -q
    program=1
  else
    "$rtav" record "$work/pristine" "$long" --title long "$short" --title short "$(source_of 60)" --title after -q
    program=2
  fi
  # The movie data a deletion leaves, for the copies to copy.
  restore_recording
  "$rtav" delete-program "$work/edit" $program >/dev/null
  mv "$work/edit/DVD_RTAV/VR_MOVIE.VRO" "$work/remaining.vro"
  cat "$work/pristine/DVD_RTAV/VR_MOVIE.VRO" "$work/remaining.vro" >/dev/null
  echo "== delete the $2 program ($(program_vob_sectors "$work/pristine" $program) sectors, $label) of a" \
       "$(megabytes "$work/pristine/DVD_RTAV/VR_MOVIE.VRO") MB movie file, $runs runs each"
  race "rtav|restore_recording|$rtav delete-program $work/edit $program" \
       "cp|none|cp $work/remaining.vro $work/out/copy.vro" \
       "cp+fsync|none|$work/durable-copy $work/remaining.vro $work/out/copy.vro"
  report "$(megabytes "$work/remaining.vro")" rtav cp cp+fsync
  rm -rf "$work/pristine" "$work/edit" "$work/remaining.vro"
}

programs_case() {
  local short long list=""
  short=$(source_of 6)
  long=$(source_of 594)
  for ((i = 0; i < 99; i++)); do list+="$short "; done
  cat "$short" "$long" >/dev/null
  echo "== 99 programs of 6 s against one of 594 s, $runs runs each"
  race "rtav-99|none|$rtav record $work/out/rec $list-q" \
       "rtav-1|none|$rtav record $work/out/rec $long -q"
  report "$(megabytes "$long")" rtav-99 rtav-1
  awk -v a="$(median <<<"${seconds_of[rtav-99]}")" -v b="$(median <<<"${seconds_of[rtav-1]}")" \
    -v c="$(median <<<"${user_of[rtav-99]}")" -v d="$(median <<<"${user_of[rtav-1]}")" \
    'BEGIN { printf "each program beyond the first: %.2f ms (user time %.2f ms)\n", (a - b) / 98 * 1000, (c - d) / 98 * 1000 }'
}

for case in $cases; do
  case $case in
    record | es | ac3 | lpcm) for seconds in $lengths; do "${case}_case" "$seconds"; done ;;
    delete) delete_case 0 first; delete_case 1 first; delete_case 0 middle; delete_case 1 middle ;;
    programs) programs_case ;;
    *) echo "bench: unknown case $case" >&2; exit 2 ;;
  esac
done
