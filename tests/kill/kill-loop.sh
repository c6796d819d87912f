#!/usr/bin/env bash
# Kills `rtav` with SIGKILL at random moments of a recording or of a deletion, again and again
# for a bounded time, and after each kill checks that the recording opens, that `rtav check`
# passes, and that every program complete before the kill still extracts byte for byte as it
# did. After a killed recording the next recording must succeed and play its own source.
#
#   kill-loop.sh record|delete BIN_DIR DATA_DIR [SECONDS]
set -euo pipefail

mode=$1 bin=$(cd "$2" && pwd) data=$(cd "$3" && pwd) seconds=${4:-40}
rtav=$bin/rtav
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

fail() { echo "kill-loop ($mode): $*" >&2; exit 1; }
now_us() { echo $(( $(date +%s%N) / 1000 )); }
# md5 of every decoded picture: an independent reading that ignores the recording times in the
# navigation packs.
pictures_md5() { ffmpeg -v error -i "$1" -map 0:v:0 -f md5 - ; }
program_count() { "$rtav" info R --json | grep -c '"cells"' || true; }

# A longer source, so that kills fall in every part of the multiplexing pass.
ffmpeg -v error -f lavfi -i testsrc=size=720x480:rate=30000/1001 -f lavfi -i sine=frequency=440:sample_rate=48000 \
  -t 30 -vf noise=alls=20:allf=t -target ntsc-dvd -aspect 4:3 -b:v 8M long.mpg
short=$data/ntsc_mp2.mpg

# The recording every round starts from, and what its programs extract to.
if [ "$mode" = record ]; then
  "$rtav" record R.orig "$short" -q --title before
else
  "$rtav" record R.orig "$short" --title one long.mpg --title two "$short" --title three -q
fi
count=$("$rtav" info R.orig --json | grep -c '"cells"')
for ((p = 1; p <= count; p++)); do "$rtav" extract R.orig --program $p -o before.$p.mpg; done
short_md5=$(pictures_md5 "$short")
long_md5=$(pictures_md5 long.mpg)

run() {
  if [ "$mode" = record ]; then
    exec "$rtav" record R long.mpg --title long -q
  else
    exec "$rtav" delete-program R 2
  fi
}

# The length of a whole run, to spread the kills over it.
rm -rf R && cp -a R.orig R
start=$(now_us); (run) >/dev/null; span=$(( $(now_us) - start ))

rounds=0 finished=0 deadline=$(( $(now_us) + seconds * 1000000 ))
while [ "$(now_us)" -lt "$deadline" ]; do
  rm -rf R && cp -a R.orig R
  delay=$(( (RANDOM * 32768 + RANDOM) % (span * 12 / 10 + 1) ))
  (run) >/dev/null 2>&1 &
  pid=$!
  sleep "$(printf '%d.%06d' $((delay / 1000000)) $((delay % 1000000)))"
  kill -KILL $pid 2>/dev/null || finished=$((finished + 1))
  wait $pid 2>/dev/null || true
  rounds=$((rounds + 1))

  "$rtav" info R >/dev/null || fail "round $rounds (kill after ${delay} us): the recording does not open"
  "$rtav" check R >check.log 2>&1 || { cat check.log >&2; fail "round $rounds (kill after ${delay} us): check fails"; }
  now=$(program_count)
  if [ "$mode" = record ]; then
    "$rtav" extract R --program 1 -o after.mpg --force
    cmp -s after.mpg before.1.mpg || fail "round $rounds: program 1 changed"
    case $now in
      1) ;;
      2) "$rtav" extract R --program 2 -o long-out.mpg --force
         [ "$(pictures_md5 long-out.mpg)" = "$long_md5" ] || fail "round $rounds: the new program is not its source" ;;
      *) fail "round $rounds: $now programs" ;;
    esac
    # The next write must append cleanly behind whatever the killed one left.
    "$rtav" record R "$short" --title next -q || fail "round $rounds: the next recording fails"
    "$rtav" check R >check.log 2>&1 || { cat check.log >&2; fail "round $rounds: check fails after the next recording"; }
    "$rtav" extract R --program $((now + 1)) -o next.mpg --force
    [ "$(pictures_md5 next.mpg)" = "$short_md5" ] || fail "round $rounds: the next program does not play its source"
  else
    case $now in
      3) kept=(1 2 3) ;;
      2) kept=(1 3) ;;
      *) fail "round $rounds (kill after ${delay} us): $now programs" ;;
    esac
    for i in "${!kept[@]}"; do
      "$rtav" extract R --program $((i + 1)) -o after.mpg --force
      cmp -s after.mpg before.${kept[$i]}.mpg || fail "round $rounds (kill after ${delay} us): program ${kept[$i]} changed"
    done
  fi
done
echo "kill-loop ($mode): $rounds rounds over ${span} us runs, $finished finished before the kill: all consistent"
[ $rounds -ge 5 ] || fail "only $rounds rounds"
