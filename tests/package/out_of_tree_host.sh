#!/usr/bin/env bash
# Installs the build into a fresh prefix, builds the tiny host outside the
# tree against it twice (CMake package, pkg-config) and runs both on a
# generated clip, headless.
#   out_of_tree_host.sh BUILD_DIR SOURCE_DIR WORK_DIR
set -euo pipefail
build=$1 source=$2 work=$3
rm -rf "$work"
mkdir -p "$work"
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix
cmake --install "$build" --prefix "$prefix" >"$work/install.log"
ffmpeg -y -loglevel error -f lavfi -i color=c=red:size=320x180:rate=25 -t 2 -c:v libx264 -pix_fmt yuv420p \
    -g 25 "$work/clip.mp4"

echo "== find_package(Quillet)"
cmake -S "$source/tests/package/tiny_host" -B "$work/cmake-build" -DCMAKE_PREFIX_PATH="$prefix" >/dev/null
cmake --build "$work/cmake-build" >/dev/null
(cd "$work" && ./cmake-build/tiny_host "$work/clip.mp4" | grep -E '^(EventAction|tiny_host)')

echo "== pkg-config quillet"
export PKG_CONFIG_PATH=$prefix/lib/pkgconfig
# shellcheck disable=SC2046
c++ -std=c++17 "$source/tests/package/tiny_host/main.cpp" -o "$work/tiny_host_pc" $(pkg-config --cflags --libs quillet)
(cd "$work" && ./tiny_host_pc "$work/clip.mp4" | grep -E '^(EventAction|tiny_host)')
