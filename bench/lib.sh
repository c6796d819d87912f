# What the benchmark scripts share, sourced from the top of the tree once their options are read.

# The tool to time in $rtav (this tree built into $build when $rtav is empty), a scratch folder
# in $work removed on exit, and the folder of generated sources in $sources (one in $work when
# empty): all three absolute, as the cases run commands from other folders.
bench_prepare() {
  if [ -z "$rtav" ]; then
    cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DRTAV_BUILD_TESTS=OFF >/dev/null
    cmake --build "$build" --target rtav_cli tolvane quessa firnel >/dev/null
    rtav=$build/bin/rtav
  fi
  rtav=$(cd "$(dirname "$rtav")" && pwd)/$(basename "$rtav")
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
  if [ -z "$sources" ]; then sources=$work/sources; fi
  mkdir -p "$sources"
  sources=$(cd "$sources" && pwd)
}
