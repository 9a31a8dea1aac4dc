#!/usr/bin/env bash
# Installs, with apt-get, every Debian package that building, testing, benchmarking
# and fuzzing Kestrel needs, but only when one of them is missing. Safe to run often.
set -euo pipefail

packages=(
  # build tools
  build-essential cmake ninja-build ccache pkg-config
  # tests, benchmarks and their comparisons
  googletest libgtest-dev libgmock-dev libbenchmark-dev zlib1g-dev
  # fuzzing and the ThreadSanitizer build (Clang's runtime)
  clang-14 libclang-rt-14-dev
  # libraries the game links
  libexpat1-dev liblua5.1-0-dev libqhull-dev libbullet-dev libavcodec-dev
  libavutil-dev libsdl2-dev libpng-dev libdeflate-dev
  # the peer of the sound mixing benchmark
  libswresample-dev
)

missing=()
for package in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$package" 2>/dev/null || true)
  [[ "$status" == "install ok installed" ]] || missing+=("$package")
done

if (( ${#missing[@]} == 0 )); then
  exit 0
fi

echo "deps: installing ${missing[*]}"
as_root=()
if (( EUID != 0 )); then as_root=(sudo); fi
export DEBIAN_FRONTEND=noninteractive
"${as_root[@]}" apt-get update -qq
"${as_root[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
