#!/usr/bin/env bash
# Installs the Debian packages the project needs: "play" for building and
# riding, "web" for that plus the browser build (emscripten) and a browser
# to test it in, "test" for all of it plus what the tests and fuzzers use. As root it runs
# apt-get; otherwise it says in one line which packages to install.
set -euo pipefail

play_packages=(g++ make cmake pkg-config libsdl1.2-dev libtinyxml2-dev libpolyclipping-dev libpng-dev
  libavcodec-dev libavformat-dev libavutil-dev libswscale-dev)
test_packages=(zlib1g-dev nettle-dev time libx11-dev googletest libgtest-dev libbenchmark-dev xvfb xauth xdotool imagemagick clang libclang-rt-14-dev
  desktop-file-utils man-db groff-base librsvg2-bin tango-icon-theme dpkg-dev file lintian)
web_packages=(emscripten chromium)

case "${1:-play}" in
  play) wanted=("${play_packages[@]}") ;;
  web) wanted=("${play_packages[@]}" "${web_packages[@]}") ;;
  test) wanted=("${play_packages[@]}" "${test_packages[@]}" "${web_packages[@]}") ;;
  *) echo "usage: $0 play|web|test" >&2; exit 2 ;;
esac

missing=()
for package in "${wanted[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$package")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -eq 0 ]; then
  echo "Installing ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  # A package that cannot be installed (no network, no such package) fails
  # the make that asked for it, saying which: nothing is skipped quietly.
  if ! apt-get -o DPkg::Lock::Timeout=600 update -qq ||
     ! apt-get -o DPkg::Lock::Timeout=600 install -y -qq --no-install-recommends "${missing[@]}" >/dev/null; then
    echo "install-deps: cannot install ${missing[*]}; install them by hand and run make again" >&2
    exit 1
  fi
else
  echo "Missing packages; install them with: sudo apt-get install ${missing[*]}" >&2
  exit 1
fi
