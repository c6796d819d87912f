#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the tools need (only those missing).
# Does nothing unless run as root.
set -euo pipefail
[ "$(id -u)" = 0 ] || exit 0
packages=(build-essential cmake ninja-build pkg-config libgtest-dev libgmock-dev libbenchmark-dev
          libmpg123-dev ffmpeg libcli11-dev nlohmann-json3-dev clang libclang-rt-14-dev strace dvdauthor)
missing=()
for p in "${packages[@]}"; do
  dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq "${missing[@]}"
fi
