#!/usr/bin/env bash
# Installs what the Windows tests need: the 32-bit mingw-w64 cross compiler (POSIX threads) and
# Wine with its 32-bit part (which needs Debian's i386 architecture). Only what is missing; does
# nothing unless run as root. The tests run whenever these are installed.
set -euo pipefail
[ "$(id -u)" = 0 ] || exit 0
packages=(g++-mingw-w64-i686-posix binutils-mingw-w64-i686 wine wine32:i386 googletest)
missing=()
for p in "${packages[@]}"; do
  dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  dpkg --print-foreign-architectures | grep -qx i386 || dpkg --add-architecture i386
  apt-get update -qq
  apt-get install -y -qq "${missing[@]}"
fi
