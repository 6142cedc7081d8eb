#!/usr/bin/env bash
# Measures the level tool's SVG reading against librsvg on real drawings from
# Debian packages: for up to PER_PACKAGE files of each package below (spread
# evenly over the package), the ground built at about 1000 units across is
# compared with rsvg-convert's picture. Prints one line per file and a summary
# (share built, share with IoU >= 0.99, slowest build, the likeliest causes of
# the IoUs below 0.99).
#
#   bench/svg_corpus.sh [BUILD_DIR]      # default build/; PER_PACKAGE=60, SIZE=1000
#
# The packages are installed as root when missing (they are only for this
# measurement, not for building or testing).
set -euo pipefail
build=${1:-build}
per_package=${PER_PACKAGE:-60}
packages=(tango-icon-theme gnome-icon-theme adwaita-icon-theme elementary-xfce-icon-theme gnome-colors-common
          openclipart-svg inkscape-tutorials librsvg2-tests librsvg2-bin)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  if [ "$(id -u)" -ne 0 ]; then echo "install first: apt-get install ${missing[*]}" >&2; exit 1; fi
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi
files=()
for p in "${packages[@]}"; do
  mapfile -t all < <(dpkg -L "$p" | grep -E '\.svg$' | while read -r f; do [ -f "$f" ] && [ ! -L "$f" ] && echo "$f"; done | sort)
  [ ${#all[@]} -eq 0 ] && continue
  step=$(( (${#all[@]} + per_package - 1) / per_package ))
  for ((i = 0; i < ${#all[@]}; i += step)); do files+=("${all[$i]}"); done
done
"$build/bin/svg_corpus" ${SIZE:+--size "$SIZE"} "${files[@]}"
