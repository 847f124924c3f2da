#!/usr/bin/env bash
# SPDX-License-Identifier: ISC
# Regenerates docs/screenshots/jalv-gtk3.png: what jalv.gtk3, a small LV2
# host, shows of the LV2 plug-in (its generic controls, preset "Walking Up"
# with wall 1's pitch changed), under a virtual X server, with a JACK server
# on its dummy driver for the audio. Every process it starts is stopped at
# the end, by its id.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
bash scripts/install-deps.sh jalv xvfb jackd2 ffmpeg x11-utils
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build --target kelvorn_lv2 -j "$(nproc)"
# shellcheck source=/dev/null
source build/kelvorn-table.sh

work=$(mktemp -d)
pids=()
finish() {
  local p
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  rm -rf "$work"
}
trap finish EXIT

mkdir -p "$work/lv2"
cp -r build/Kelvorn.lv2 "$work/lv2/"
display=":$((200 + $$ % 500))"
server="kelvorn-screenshots-$$"
Xvfb "$display" -screen 0 1280x900x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
pids+=($!)
JACK_NO_AUDIO_RESERVATION=1 jackd -n "$server" -d dummy -r 48000 -p 1024 >"$work/jack.log" 2>&1 &
pids+=($!)
sleep 2
DISPLAY="$display" JACK_DEFAULT_SERVER="$server" LV2_PATH="$work/lv2:/usr/lib/lv2" \
  jalv.gtk3 -p "${kLv2PresetPrefix}2" -c W1PitchFactor=1.5 "$kLv2Uri" >"$work/jalv.log" 2>&1 &
pids+=($!)

# The plug-in's window, titled by its name: "WxH+X+Y".
geometry=""
for _ in $(seq 1 30); do
  geometry=$(DISPLAY="$display" xwininfo -root -tree 2>/dev/null |
    grep -F "\"$kName - " | grep -o '[0-9]*x[0-9]*+[0-9]*+[0-9]*' | head -n 1 || true)
  [ -n "$geometry" ] && break
  sleep 1
done
if [ -z "$geometry" ]; then
  echo "jalv.gtk3 showed no window:" >&2
  cat "$work/jalv.log" >&2
  exit 1
fi
sleep 2  # the first drawing
size=${geometry%%+*}
offset=${geometry#*+}
mkdir -p docs/screenshots
ffmpeg -loglevel error -y -f x11grab -video_size "$size" -i "$display+${offset/+/,}" -frames:v 1 \
  docs/screenshots/jalv-gtk3.png
echo "docs/screenshots/jalv-gtk3.png ($size)"
