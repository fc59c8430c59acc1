#!/usr/bin/env bash
# The video-wall demo: 16 views in a 4x4 wall of 480x270 tiles on a 1920x1080
# screen, each playing a different generated pattern through quillet-host,
# every EventAction printed, one screenshot of the whole wall.
#   demo-wall.sh BUILD_DIR [--display]
# With --display the wall stays on screen until its window is closed.
set -euo pipefail
build=$(cd "$1" && pwd)
display=${2:-}
media=$build/demo-media/wall
shots=$build/demo-screenshots
mkdir -p "$media" "$shots"

sources=(testsrc2 smptehdbars mandelbrot rgbtestsrc testsrc pal100bars life color=c=darkgreen
         cellauto=rule=110 smptebars yuvtestsrc gradients sierpinski colorspectrum pal75bars color=c=navy)
script=$media/wall.script
: >"$script"
for i in "${!sources[@]}"; do
    view=$((i + 1))
    clip=$media/view$view.mp4
    if [ ! -s "$clip" ]; then
        src=${sources[$i]}
        sep=$([[ $src == *=* ]] && echo ":" || echo "=")
        ffmpeg -nostdin -y -loglevel error -f lavfi -i "$src${sep}size=640x360:rate=25" -t 12 -c:v libx264 \
            -preset veryfast -pix_fmt yuv420p -g 25 "$clip.part.mp4"
        mv "$clip.part.mp4" "$clip"
    fi
    printf '%d PushParameter url "%s"\n%d PlayVod\n' "$view" "$clip" "$view" >>"$script"
done
for view in $(seq 1 16); do
    printf 'wait %d event 1 30s\n' "$view" >>"$script"
done
printf 'sleep 3s\nscreenshot "%s"\n' "$shots/wall.png" >>"$script"
[ "$display" = "--display" ] || printf 'quit\n' >>"$script"

args=(--grid 4x4 --size 1920x1080)
[ "$display" = "--display" ] && args+=(--display)
exec "$build/bin/quillet-host" "${args[@]}" "$script"
