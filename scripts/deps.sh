#!/usr/bin/env bash
# Installs the Debian packages the project needs, with sudo when not root.
# Only what is missing is installed.
set -euo pipefail
PACKAGES=(
  build-essential cmake pkg-config
  libsdl2-dev libfreetype-dev libfontconfig-dev fonts-dejavu-core
  libjpeg62-turbo-dev libturbojpeg0-dev libpng-dev libwebp-dev
  libcurl4-openssl-dev libarchive-dev nlohmann-json3-dev libssl-dev
  librsvg2-dev  # the reference's SVG pictures, rasterised by the importer
  libgtest-dev libgmock-dev libbenchmark-dev libcpp-httplib-dev
  libx11-dev xvfb xauth imagemagick xdotool x11-apps
  desktop-file-utils appstream dpkg-dev fakeroot  # checks of the installed files and the .deb
  clang libclang-rt-14-dev  # the fuzz harnesses (libFuzzer) of fuzz/
  python3 python3-pil  # picture generators in tools/art and tools/demo, demo bank checks
  strace  # tests that watch the statistics file being flushed before it is renamed in
)
missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -q
$SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
