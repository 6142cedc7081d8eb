#!/usr/bin/env bash
# Builds the browser game with Debian's emscripten: build-web.sh
# [--configure-only] WEB_BUILD ASSET_DIR [JOBS]. ASSET_DIR holds the shipped
# 0.lev and nums.bmp that a native build made, the build's assets/; the
# course pack is taken from courses/ beside it. The site is WEB_BUILD/site.
# Building a configured tree needs NODE_PATH as set here.
set -euo pipefail
configure_only=false
if [ "${1:-}" = --configure-only ]; then
    configure_only=true
    shift
fi
web_build=$1
assets=$(cd "$2" && pwd)
courses=$(dirname "$assets")/courses
jobs=${3:-$(nproc)}
for tool in emcmake emcc; do
    if ! command -v "$tool" >/dev/null; then
        echo "build-web: $tool is missing; install Debian's emscripten (scripts/install-deps.sh web)" >&2
        exit 1
    fi
done
# Debian's emscripten runs the machine's node, which finds emscripten's
# JavaScript packages only there.
export NODE_PATH=/usr/share/nodejs
emcmake cmake --log-level=NOTICE -S . -B "$web_build" -DSKORVA_WEB=ON -DCMAKE_BUILD_TYPE=Release \
    -DSKORVA_WEB_ASSETS="$assets" -DSKORVA_WEB_COURSES="$courses" >/dev/null
$configure_only && exit 0
cmake --build "$web_build" -j "$jobs"
echo "build-web: the site is in $web_build/site/"
