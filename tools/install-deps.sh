#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the benchmarks need;
# with the argument "fuzz", also what the fuzz targets need (clang and its
# libFuzzer), which nothing else needs. Only what is missing is installed,
# so a second run costs nothing.
set -euo pipefail
packages=(
  cmake g++ make pkg-config
  libsdl2-dev googletest libgtest-dev libbenchmark-dev libfreetype-dev fonts-dejavu-core
  imagemagick libtiff-tools libtiff-dev ghostscript netpbm xvfb xauth xdotool
  libpixman-1-dev libstb-dev python3-pil xfonts-terminus pcf2bdf
  libxi-dev libpng-dev
)
if [ "${1:-}" = "fuzz" ]; then packages+=(clang); fi
missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0
echo "Installing: ${missing[*]}"
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -q
$sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
