#!/usr/bin/env bash
# SPDX-License-Identifier: ISC
# The LV2 bundle in Debian's LV2 tools: hosttests/check-lv2.sh BUNDLE MODULE KELVORN_CLI WORKDIR
#
# lv2_validate and lv2info judge the description (by what they print: both
# exit 0 on many faults), and lv2info and sordi read it back: names, units,
# ranges, defaults, licence, version; lv2file and lv2apply render a stream through the
# plug-in, and each render must equal, bit for bit, what our command-line
# host makes of the same stream through the VST module with the same
# program, values and block size.
set -uo pipefail
source "$(dirname "$0")/common.sh"
bundle="$1" module="$2" cli="$3" work="$4"
mkdir -p "$work/lv2"
rm -rf "$work/lv2/Kelvorn.lv2"
cp -r "$bundle" "$work/lv2/Kelvorn.lv2"
# Only our bundle and the system's: LV2_PATH names folders of bundles.
export LV2_PATH="$work/lv2:/usr/lib/lv2"
wav=(python3 "$here/wavtool.py")

echo "== LV2: lv2_validate, lv2info"
validate=$(lv2_validate "$work"/lv2/Kelvorn.lv2/*.ttl 2>&1)
grep -v '^Skipping' <<<"$validate" | grep -v '^Found' | sed 's/^/    /'
expect lv2_validate "errors" "$(sed -n 's/^Found \([0-9]*\) errors.*/\1/p' <<<"$validate")" 0
expect lv2ls "lists the plug-in" "$(lv2ls 2>/dev/null | grep -cxF "$kLv2Uri")" 1

lv2info "$kLv2Uri" >"$work/lv2info.out" 2>"$work/lv2info.err"
info=$(cat "$work/lv2info.out")
expect lv2info "stderr" "$(cat "$work/lv2info.err")" ""
expect lv2info "name" "$(sed -n 's/^\tName: *//p' <<<"$info" | head -n 1)" "$kName"
expect lv2info "author" "$(sed -n 's/^\tAuthor: *//p' <<<"$info")" "$kVendor"
expect lv2info "latency" "$(sed -n 's/^\tHas latency: *//p' <<<"$info")" no
expect lv2info "required features" "$(grep -c 'Required Features' <<<"$info")" 0
expect lv2info "hard real-time" "$(grep -c 'lv2core#hardRTCapable' <<<"$info")" 1
# One line per port: "N: TYPE TYPE SYMBOL" (the two types in either order).
ports=$(awk '/^\tPort [0-9]+:/ { if (p != "") print p; p = $2 }
             p != "" && /lv2core#[A-Za-z]*Port$/ { t = $NF; sub(/.*#/, "", t); p = p " " t }
             /^\t\tSymbol:/ { p = p " " $2 }
             END { if (p != "") print p }' <<<"$info")
sed 's/^/    port /' <<<"$ports"
nControls=${#kLv2Symbols[@]} nReadouts=${#kLv2Readouts[@]}
expect lv2info "ports" "$(grep -c . <<<"$ports")" $((2 + 2 + nControls + nReadouts + 1))
expect lv2info "audio inputs" "$(grep AudioPort <<<"$ports" | grep -c InputPort)" 2
expect lv2info "audio outputs" "$(grep AudioPort <<<"$ports" | grep -c OutputPort)" 2
expect lv2info "controls" "$(grep ControlPort <<<"$ports" | grep -c InputPort)" $((nControls + 1))
# Control symbols in port order (the bypass switch last), then the read-only delay times.
expect lv2info "control symbols" "$(grep ControlPort <<<"$ports" | grep InputPort | awk '{print $NF}' | paste -sd' ')" "${kLv2Symbols[*]} $kLv2Enabled"
expect lv2info "readouts" "$(grep ControlPort <<<"$ports" | grep OutputPort | awk '{print $NF}' | paste -sd' ')" "${kLv2Readouts[*]}"
# Per control input, in port order: "SYMBOL|NAME|MINIMUM|MAXIMUM|DEFAULT|PROPERTIES".
controls=$(awk '/^\tPort [0-9]+:/ { if (c) print s "|" n "|" lo "|" hi "|" d "|" pr; c = 0; s = n = lo = hi = d = pr = "" }
               /lv2core#ControlPort$/ { c = 1 }
               /^\t\tSymbol:/ { s = $2 }  /^\t\tName:/ { sub(/^\t\tName: */, ""); n = $0 }
               /^\t\tMinimum:/ { lo = $2 + 0 }  /^\t\tMaximum:/ { hi = $2 + 0 }  /^\t\tDefault:/ { d = $2 + 0 }
               /^\t\tProperties:/ { p = $NF; sub(/.*#/, "", p); pr = p }
               END { if (c) print s "|" n "|" lo "|" hi "|" d "|" pr }' <<<"$info" | head -n "$nControls")
read -r -a defaults <<<"${kLv2PresetValues[0]}"
want=$(for i in "${!kLv2Symbols[@]}"; do
  property=""
  [ "${kLv2Units[$i]}" == frame ] && property=integer
  [ "${kLv2Symbols[$i]}" == W2Enable ] && property=toggled
  printf '%s|%s|%s|%s|%s|%s\n' "${kLv2Symbols[$i]}" "${kLv2Names[$i]}" "$(awk "BEGIN { print ${kLv2Minimum[$i]} + 0 }")" \
    "$(awk "BEGIN { print ${kLv2Maximum[$i]} + 0 }")" "$(awk "BEGIN { print ${defaults[$i]} + 0 }")" "$property"
done)
while IFS= read -r line; do echo "    control $line"; done <<<"$controls"
expect lv2info "names, ranges, defaults, properties" "$(paste -sd';' <<<"$controls")" "$(paste -sd';' <<<"$want")"

# What lv2info does not print, read back from the bundle's Turtle with sordi:
# each control's unit, the licence and the version.
triples=$(for f in "$work"/lv2/Kelvorn.lv2/*.ttl; do sordi -i turtle "file://$f" 2>/dev/null; done)
# (blank nodes are named per file: the ports' own file alone)
sordi -i turtle "file://$work/lv2/Kelvorn.lv2/Kelvorn.ttl" >"$work/lv2-triples.nt" 2>/dev/null
units=$(python3 - "$work/lv2-triples.nt" "${kLv2Symbols[@]}" <<'PY'
import re, sys
symbol, unit = {}, {}
for line in open(sys.argv[1]):
    m = re.match(r'(\S+) <http://lv2plug.in/ns/lv2core#symbol> "([^"]*)"', line)
    if m: symbol[m.group(1)] = m.group(2)
    m = re.match(r'(\S+) <http://lv2plug.in/ns/extensions/units#unit> <[^>]*#([^>]*)>', line)
    if m: unit[m.group(1)] = m.group(2)
by_symbol = {s: unit.get(node, "none") for node, s in symbol.items()}
print(" ".join(by_symbol.get(s, "missing") for s in sys.argv[2:]))
PY
)
expect sordi "control units" "$units" "${kLv2Units[*]}"
expect sordi "readout units" "$(grep -c 'units#unit> <http://lv2plug.in/ns/extensions/units#ms>' <<<"$triples")" "$nReadouts"
expect sordi "licence" "$(grep '<http://usefulinc.com/ns/doap#license>' <<<"$triples" | sed 's/.*license> <\([^>]*\)>.*/\1/')" "$kLv2License"
version=$(sed -n 's/.*lv2core#minorVersion> "\([0-9]*\)".*/\1/p' <<<"$triples").$(sed -n 's/.*lv2core#microVersion> "\([0-9]*\)".*/\1/p' <<<"$triples")
expect sordi "version" "$version" "$kLv2Version"
expect sordi "a released version (even minor above 0, even micro)" \
  "$(awk -F. '{ print ($1 > 0 && $1 % 2 == 0 && $2 % 2 == 0) ? "yes" : "no" }' <<<"$version")" yes
expect sordi "delay plug-in" "$(grep -c 'lv2core#DelayPlugin' <<<"$triples")" 1
# The bypass port that hosts take for their own bypass button.
expect sordi "bypass port" "$(grep -c 'lv2core#designation> <http://lv2plug.in/ns/lv2core#enabled>' <<<"$triples")" 1
# Port groups with the names hosts print over them (jalv reads lv2:name).
expect sordi "named port groups" "$(grep '^<urn:' "$work/lv2-triples.nt" | grep -c 'lv2core#name>')" 4
presets=$(sed -n '/^\tPresets:/,/^$/p' <<<"$info" | sed -n '2,$s/^\t *//p' | grep . | sort)
expect lv2info "presets" "$(grep -c . <<<"$presets")" 5
expect lv2info "preset names" "$(paste -sd'|' <<<"$presets")" "$(printf '%s\n' "${kProgramNames[@]:0:5}" | sort | paste -sd'|')"

echo "== LV2: lv2file and lv2apply against the VST module"
"${wav[@]}" input "$work/lv2-input.wav" 90000
# compare_render TAG LV2_OUTPUT [kelvorn render options...]: our host renders
# the same input through the VST module; the two must be equal bit for bit.
compare_render() {
  local tag="$1" produced="$2"; shift 2
  local cmd=("$cli" render "$work/lv2-input.wav" "$work/$tag-cli.wav" --plugin "$module" "$@" --tail 0 --format wavfloat)
  echo "  (${cmd[*]})"
  "${cmd[@]}" >"$work/$tag-cli.log" 2>&1 || tail -n 5 "$work/$tag-cli.log"
  local report
  report=$("${wav[@]}" compare "$produced" "$work/$tag-cli.wav" 2>&1)
  sed 's/^/    /' <<<"$report"
  expect "$tag" "frames" "$(sed -n 's/^frames //p' <<<"$report")" "90000 90000"
  expect "$tag" "differing samples" "$(sed -n 's/^differing-samples \([0-9]*\).*/\1/p' <<<"$report")" 0
}
# lv2file_render TAG BLOCK PRESET [SYMBOL=VALUE ...] (PRESET - for none)
lv2file_render() {
  local tag="$1" block="$2" preset="$3"; shift 3
  local cmd=(lv2file --ignore-clipping -b "$block" -i "$work/lv2-input.wav" -o "$work/$tag.wav")
  [ "$preset" == - ] || cmd+=(-P "$preset")
  local change
  for change in "$@"; do cmd+=(-p "${change/=/:}"); done
  cmd+=("$kLv2Uri")
  echo "  (${cmd[*]})"
  rm -f "$work/$tag.wav"
  "${cmd[@]}" >"$work/$tag.log" 2>&1
  expect "$tag" "exit status" "$?" 0
  [ -f "$work/$tag.wav" ] || tail -n 5 "$work/$tag.log"
}
# set_options NAME=VALUE...: changes as kelvorn render options (normalized values).
set_options() { local c; for c in "$@"; do printf -- '--set\n%s\n' "$c"; done; }
# Each render: the LV2 controls in their units, and the same changes as
# normalized values for the VST module.

lv2file_render lv2file-echo 512 "${kProgramNames[3]}" Angle=0.25 W1GainFactor=1.5
mapfile -t opts < <(set_options Angle=0.25 W1Gain=0.75)
compare_render lv2file-echo "$work/lv2file-echo.wav" --program 3 "${opts[@]}" --block 512

# Through both pitch stages, and wall 2's loop shorter than the block.
lv2file_render lv2file-walking 512 "${kProgramNames[2]}" W1PitchFactor=1.7 W2DelayFrames=330 Angle=0.9
mapfile -t opts < <(set_options W1Pitch=0.8 W2Delay=0.005 Angle=0.9)
compare_render lv2file-walking "$work/lv2file-walking.wav" --program 2 "${opts[@]}" --block 512

# Short blocks, a delay moved and a gain in its unity band (0.95 is 1).
lv2file_render lv2file-reverb 64 "${kProgramNames[1]}" W1DelayFrames=1000 W2GainFactor=0.95
mapfile -t opts < <(set_options W1Delay=0.0151172 W2Gain=0.5)
compare_render lv2file-reverb "$work/lv2file-reverb.wav" --program 1 "${opts[@]}" --block 64

# No preset: the controls' defaults, which are program 0.
lv2file_render lv2file-default 4096 - InMix=0.5
compare_render lv2file-default "$work/lv2file-default.wav" --program 0 --set InMix=0.5 --block 4096

# lv2apply takes no preset: every control set to program 4's values, one
# changed; it runs one frame per call.
read -r -a values <<<"${kLv2PresetValues[4]}"
apply=(lv2apply -i "$work/lv2-input.wav" -o "$work/lv2apply.wav")
for i in "${!kLv2Symbols[@]}"; do
  value=${values[$i]}
  [ "${kLv2Symbols[$i]}" == W2GainFactor ] && value=1.4
  apply+=(-c "${kLv2Symbols[$i]}" "$value")
done
apply+=("$kLv2Uri")
echo "  (${apply[*]})"
rm -f "$work/lv2apply.wav"
"${apply[@]}" >"$work/lv2apply.log" 2>&1
expect lv2apply "exit status" "$?" 0
compare_render lv2apply "$work/lv2apply.wav" --program 4 --set W2Gain=0.7 --block 1
exit $((failures > 0))
