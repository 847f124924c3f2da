#!/usr/bin/env bash
# SPDX-License-Identifier: ISC
# Regenerates the screenshots in docs/screenshots, each under its own
# virtual X server; every process started is stopped at the end, by its id.
#   jalv-gtk3.png               what jalv.gtk3, a small LV2 host, shows of the
#                               LV2 plug-in (preset "Walking Up" with wall 1's
#                               pitch changed), with a JACK server on its dummy
#                               driver for the audio
#   ardour-generic-editors.png  Ardour 7's generic editors of the LV2 plug-in
#                               and of the VST 2.4 module side by side, on the
#                               same program with the same change
# Usage: scripts/make-screenshots.sh [jalv] [ardour]   (both by default)
# shellcheck disable=SC2154  # the k* names come from the build's kelvorn-table.sh
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
shots=("$@")
[ ${#shots[@]} -gt 0 ] || shots=(jalv ardour)

# The change both pictures show on top of program 2 ("Walking Up").
program=2
pitch=1.5

work=$(mktemp -d)
pids=()
finish() {
  local i
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do kill "${pids[i]}" 2>/dev/null || true; done
  rm -rf "$work"
}
trap finish EXIT

# start_display: a new virtual X server on $display.
start_display() {
  display=":$((200 + ($$ + ${#pids[@]}) % 500))"
  Xvfb "$display" -screen 0 1600x1000x24 -nolisten tcp >"$work/xvfb-${display#:}.log" 2>&1 &
  pids+=($!)
  sleep 2
}

shoot_jalv() {
  bash scripts/install-deps.sh jalv xvfb jackd2 ffmpeg x11-utils
  cmake --build build --target kelvorn_lv2 -j "$(nproc)"
  mkdir -p "$work/lv2"
  cp -r build/Kelvorn.lv2 "$work/lv2/"
  start_display
  local server="kelvorn-screenshots-$$"
  JACK_NO_AUDIO_RESERVATION=1 jackd -n "$server" -d dummy -r 48000 -p 1024 >"$work/jack.log" 2>&1 &
  pids+=($!)
  sleep 2
  DISPLAY="$display" JACK_DEFAULT_SERVER="$server" LV2_PATH="$work/lv2:/usr/lib/lv2" \
    jalv.gtk3 -p "$kLv2PresetPrefix$program" -c "W1PitchFactor=$pitch" "$kLv2Uri" >"$work/jalv.log" 2>&1 &
  pids+=($!)

  # The plug-in's window, titled by its name: "WxH+X+Y".
  local geometry=""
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
  local size=${geometry%%+*} offset=${geometry#*+}
  ffmpeg -loglevel error -y -f x11grab -video_size "$size" -i "$display+${offset/+/,}" -frames:v 1 \
    docs/screenshots/jalv-gtk3.png
  echo "docs/screenshots/jalv-gtk3.png ($size)"
}

# Ardour: the headless session tool (the host checks' rig) makes a session
# with two stereo tracks, "LV2" and "VST", each holding one format of the
# plug-in; the session's saved window state asks the GUI to open both
# plug-ins' editors when it loads, and the user configuration selects the
# dummy audio backend, so no dialog needs a click.
shoot_ardour() {
  bash scripts/install-deps.sh ardour xvfb xdotool imagemagick fonts-dejavu-core
  cmake --build build --target kelvorn_lv2 kelvorn_module kelvorn -j "$(nproc)"
  local aw="$work/ardour"
  export KELVORN_TABLE="$root/build/kelvorn-table.sh"
  # shellcheck source=hosttests/common.sh
  source hosttests/common.sh
  # shellcheck source=hosttests/ardour-rig.sh
  source hosttests/ardour-rig.sh
  host_env "$aw"
  stage_module build/Kelvorn.so "$aw/vst"
  mkdir -p "$aw/lv2"
  cp -r build/Kelvorn.lv2 "$aw/lv2/"
  export LXVST_PATH="$aw/vst" LV2_PATH="$aw/lv2:/usr/lib/lv2"
  LD_LIBRARY_PATH=/usr/lib/ardour7 timeout 60 /usr/lib/ardour7/ardour-vst-scanner -f "$aw/vst/Kelvorn.so" \
    >"$aw/scan.log" 2>&1

  # The VST module gets the normalized value that the shared conversion
  # makes of the LV2 control's factor.
  build/kelvorn preset save "$aw/shown.fxp" --program "$program" --set "W1Pitch=${pitch}x" >/dev/null
  local vstPitch
  vstPitch=$(build/kelvorn preset show "$aw/shown.fxp" | awk '$1 == "W1Pitch" {print $2}')
  "${lua[@]}" "$here/ardour/side-by-side.lua" "$aw/session" shown "$kLv2Uri" "$kUniqueId" \
    "$kLv2PresetPrefix$program" "$(printf 'VST:%s:%04d' "$kUniqueId" "$program")" \
    "LV2:4=$pitch" "VST:4=$vstPitch" >"$aw/session.log" 2>&1 || true
  if ! grep -q '^side-by-side: saved' "$aw/session.log"; then
    echo "Ardour's session tool made no session:" >&2
    tail -n 20 "$aw/session.log" >&2
    exit 1
  fi
  sed -n 's/^side-by-side: /  /p' "$aw/session.log"

  # Each editor window is named after its track and insert: "P-ROUTE-PLUGIN".
  python3 - "$aw/session/shown.ardour" <<'EOF'
import sys
import xml.etree.ElementTree as ET
path = sys.argv[1]
tree = ET.parse(path)
extra = tree.getroot().find("Extra")
if extra is None:
    extra = ET.SubElement(tree.getroot(), "Extra")
ui = ET.SubElement(extra, "UI")
x = 0
for track, kind in (("LV2", "lv2"), ("VST", "lxvst")):
    route = tree.getroot().find(f".//Routes/Route[@name='{track}']")
    insert = route.find(f"Processor[@type='{kind}']")
    ET.SubElement(ui, "Window", {"name": f"P-{route.get('id')}-{insert.get('id')}", "visible": "1",
                                 "x-off": str(x), "y-off": "0", "x-size": "-1", "y-size": "-1", "custom-ui": "1"})
    x += 800
tree.write(path, encoding="UTF-8", xml_declaration=True)
EOF
  # Ardour asks a new user a few questions unless it has run before, and
  # keeps the dummy backend out of sight unless told otherwise.
  touch "$XDG_CONFIG_HOME/ardour7/.a7"
  cat >"$XDG_CONFIG_HOME/ardour7/config" <<'EOF'
<?xml version="1.0" encoding="UTF-8"?>
<Ardour>
  <Config>
    <Option name="hide-dummy-backend" value="0"/>
    <Option name="try-autostart-engine" value="1"/>
  </Config>
  <Extra>
    <AudioMIDISetup>
      <EngineStates>
        <State backend="None (Dummy)" driver="Normal Speed" device="Silence" input-device="" output-device=""
               sample-rate="48000" buffer-size="1024" n-periods="0" input-latency="0" output-latency="0"
               lm-input="" lm-output="" active="1" use-buffered-io="0" midi-option="1 in, 1 out, Silence" lru="1">
          <MIDIDevices/>
        </State>
      </EngineStates>
    </AudioMIDISetup>
  </Extra>
</Ardour>
EOF

  start_display
  export DISPLAY="$display"
  ardour -n -a "$aw/session/shown.ardour" >"$aw/ardour.log" 2>&1 &
  pids+=($!)
  local lv2Window vstWindow
  lv2Window=$(timeout 120 xdotool search --sync --onlyvisible --name "^LV2: $kName " | head -n 1 || true)
  vstWindow=$(timeout 30 xdotool search --sync --onlyvisible --name "^VST: $kName " | head -n 1 || true)
  if [ -z "$lv2Window" ] || [ -z "$vstWindow" ]; then
    echo "Ardour opened no editor window for the LV2 plug-in ('$lv2Window') or the VST module ('$vstWindow');" \
      "what the screen showed is in out/ardour-failed.png" >&2
    mkdir -p out
    import -window root out/ardour-failed.png
    tail -n 20 "$aw/ardour.log" >&2
    exit 1
  fi
  # Side by side, apart, with the pointer off both (it would raise a tooltip).
  local width
  width=$(xdotool getwindowgeometry "$lv2Window" | sed -n 's/.*Geometry: \([0-9]*\)x.*/\1/p')
  xdotool windowmove "$lv2Window" 0 0 windowmove "$vstWindow" $((width + 20)) 0 mousemove 1599 999
  sleep 3  # the meters' and controls' first drawing
  import -window "$lv2Window" "$aw/lv2.png"
  import -window "$vstWindow" "$aw/vst.png"
  montage -background '#202020' -fill '#e0e0e0' -font DejaVu-Sans -pointsize 15 \
    -label 'LV2 plug-in (controls in their units)' "$aw/lv2.png" \
    -label 'VST 2.4 module (display texts)' "$aw/vst.png" \
    -tile 2x1 -geometry +10+10 -gravity North docs/screenshots/ardour-generic-editors.png
  echo "docs/screenshots/ardour-generic-editors.png"
}

cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
# shellcheck source=/dev/null
source build/kelvorn-table.sh
mkdir -p docs/screenshots
for shot in "${shots[@]}"; do
  case "$shot" in
    jalv) shoot_jalv ;;
    ardour) shoot_ardour ;;
    *) echo "unknown screenshot '$shot' (jalv, ardour)" >&2; exit 2 ;;
  esac
done
