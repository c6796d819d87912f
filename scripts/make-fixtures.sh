#!/usr/bin/env bash
# Makes the small media fixtures of tests/data (and the demo sample) with ffmpeg. The results
# are committed, so tests need no encoder; run this again only to change them.
#   scripts/make-fixtures.sh [OUT_DIR]      fixtures (default tests/data)
#   scripts/make-fixtures.sh --long SECONDS FILE
#                                           a long 720x480 8 Mbit/s program stream with MP2 audio,
#                                           for benchmarks (not committed)
set -euo pipefail
cd "$(dirname "$0")/.."

FF=(ffmpeg -hide_banner -loglevel error -y)
BITEXACT=(-fflags +bitexact -flags:v +bitexact -flags:a +bitexact)

ntsc_video() { # seconds size
  echo -f lavfi -i "testsrc2=size=$2:rate=30000/1001:duration=$1"
}
tone() { # seconds
  echo -f lavfi -i "sine=frequency=440:beep_factor=4:sample_rate=48000:duration=$1"
}
MPEG2=(-c:v mpeg2video -pix_fmt yuv420p -g 15 -bf 2 -b:v 1500k -maxrate 8000k -bufsize 1835k)
PS=(-f dvd -muxrate 10080k -packetsize 2048)
# Constant bit rate, as MPEG-1 recordings must declare a rate of at most 1.856 Mbit/s.
MPEG1=(-c:v mpeg1video -g 15 -bf 2 -b:v 1150k -minrate 1150k -maxrate 1150k -bufsize 327680 -aspect 4:3)

if [[ "${1:-}" == "--long" ]]; then
  seconds=$2 out=$3
  "${FF[@]}" $(ntsc_video "$seconds" 720x480) $(tone "$seconds") \
    -c:v mpeg2video -pix_fmt yuv420p -g 15 -bf 2 -b:v 8000k -minrate 8000k -maxrate 8000k -bufsize 1835k \
    -aspect 4:3 -c:a mp2 -b:a 192k -ac 2 "${PS[@]}" "$out"
  exit 0
fi

out=${1:-tests/data}
mkdir -p "$out" samples

# Program streams, 2 s each: NTSC with MP2, PAL 16:9 with AC-3, NTSC with 16-bit LPCM.
"${FF[@]}" $(ntsc_video 2 720x480) $(tone 2) "${MPEG2[@]}" -aspect 4:3 \
  -c:a mp2 -b:a 192k -ac 2 "${BITEXACT[@]}" "${PS[@]}" "$out/ntsc_mp2.mpg"
"${FF[@]}" -f lavfi -i "testsrc2=size=720x576:rate=25:duration=2" $(tone 2) "${MPEG2[@]}" -g 12 -aspect 16:9 \
  -c:a ac3 -b:a 448k -ac 2 "${BITEXACT[@]}" "${PS[@]}" "$out/pal_ac3.mpg"
"${FF[@]}" $(ntsc_video 2 720x480) $(tone 2) "${MPEG2[@]}" -aspect 4:3 \
  -c:a pcm_dvd -sample_fmt s16 -ac 2 "${BITEXACT[@]}" "${PS[@]}" "$out/ntsc_lpcm.mpg"
# An MPEG-1 system stream, 352x240, MP2.
"${FF[@]}" $(ntsc_video 2 352x240) $(tone 2) "${MPEG1[@]}" \
  -c:a mp2 -b:a 192k -ac 2 "${BITEXACT[@]}" -f mpeg "$out/mpeg1_352x240.mpg"

# Elementary streams.
"${FF[@]}" $(ntsc_video 2 720x480) "${MPEG2[@]}" -aspect 4:3 "${BITEXACT[@]}" -f mpeg2video "$out/ntsc.m2v"
"${FF[@]}" -f lavfi -i "testsrc2=size=720x576:rate=25:duration=2" "${MPEG2[@]}" -g 12 -aspect 16:9 \
  "${BITEXACT[@]}" -f mpeg2video "$out/pal.m2v"
"${FF[@]}" $(ntsc_video 2 352x240) "${MPEG1[@]}" "${BITEXACT[@]}" -f mpeg1video "$out/ntsc_352x240.m1v"
"${FF[@]}" $(tone 2) -c:a mp2 -b:a 192k -ac 2 "${BITEXACT[@]}" -f mp2 "$out/tone.mp2"
"${FF[@]}" $(tone 2) -c:a mp2 -b:a 128k -ac 1 "${BITEXACT[@]}" -f mp2 "$out/tone_mono.mp2"
"${FF[@]}" $(tone 2) -c:a ac3 -b:a 448k -ac 2 "${BITEXACT[@]}" -f ac3 "$out/tone.ac3"

# The demo sample: a few seconds of MPEG-2 with MP2 audio.
if [[ "$out" == tests/data ]]; then
  "${FF[@]}" $(ntsc_video 4 720x480) $(tone 4) "${MPEG2[@]}" -aspect 4:3 \
    -c:a mp2 -b:a 192k -ac 2 "${BITEXACT[@]}" "${PS[@]}" samples/sample.mpg
fi
