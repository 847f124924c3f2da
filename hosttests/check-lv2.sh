#!/usr/bin/env bash
# SPDX-License-Identifier: ISC
# The LV2 bundle in Debian's LV2 tools: hosttests/check-lv2.sh BUNDLE MODULE KELVORN_CLI WORKDIR
#
# lv2_validate and lv2info judge the description (by what they print: both
# exit 0 on many faults); lv2file and lv2apply render a stream through the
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
expect lv2info "ports" "$(grep -c . <<<"$ports")" $((2 + 2 + ${#kParamNames[@]}))
expect lv2info "audio inputs" "$(grep AudioPort <<<"$ports" | grep -c InputPort)" 2
expect lv2info "audio outputs" "$(grep AudioPort <<<"$ports" | grep -c OutputPort)" 2
expect lv2info "controls" "$(grep ControlPort <<<"$ports" | grep -c InputPort)" "${#kParamNames[@]}"
# Control symbols and defaults in port order: the parameter table and program 0.
expect lv2info "control symbols" "$(grep ControlPort <<<"$ports" | awk '{print $NF}' | paste -sd' ')" "${kParamNames[*]}"
defaults=$(sed -n 's/^\t\tDefault: *//p' <<<"$info" | python3 -c 'import sys; print(" ".join("%.6f" % float(x) for x in sys.stdin.read().split()))')
expect lv2info "defaults" "$defaults" "$(python3 -c 'import sys; print(" ".join("%.6f" % float(x) for x in sys.argv[1:]))' ${kProgramValues[0]})"
expect lv2info "toggle" "$(grep -B6 'lv2core#toggled' <<<"$info" | sed -n 's/^\t\tSymbol: *//p')" W2Enable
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
# set_options SYMBOL=VALUE...: the same changes as kelvorn render options.
set_options() { local c; for c in "$@"; do printf -- '--set\n%s\n' "$c"; done; }

changes=(Angle=0.25 W1Gain=0.75)
lv2file_render lv2file-echo 512 "${kProgramNames[3]}" "${changes[@]}"
mapfile -t opts < <(set_options "${changes[@]}")
compare_render lv2file-echo "$work/lv2file-echo.wav" --program 3 "${opts[@]}" --block 512

# Through both pitch stages, and wall 2's loop shorter than the block.
changes=(W1Pitch=0.8 W2Delay=0.005 Angle=0.9)
lv2file_render lv2file-walking 512 "${kProgramNames[2]}" "${changes[@]}"
mapfile -t opts < <(set_options "${changes[@]}")
compare_render lv2file-walking "$work/lv2file-walking.wav" --program 2 "${opts[@]}" --block 512

# No preset: the controls' defaults, which are program 0.
lv2file_render lv2file-default 4096 - InMix=0.5
compare_render lv2file-default "$work/lv2file-default.wav" --program 0 --set InMix=0.5 --block 4096

# lv2apply takes no preset: every control set to program 4's values, one
# changed; it runs one frame per call.
read -r -a values <<<"${kProgramValues[4]}"
apply=(lv2apply -i "$work/lv2-input.wav" -o "$work/lv2apply.wav")
for i in "${!kParamNames[@]}"; do
  value=${values[$i]}
  [ "${kParamNames[$i]}" == W2Gain ] && value=0.7
  apply+=(-c "${kParamNames[$i]}" "$value")
done
apply+=("$kLv2Uri")
echo "  (${apply[*]})"
rm -f "$work/lv2apply.wav"
"${apply[@]}" >"$work/lv2apply.log" 2>&1
expect lv2apply "exit status" "$?" 0
compare_render lv2apply "$work/lv2apply.wav" --program 4 --set W2Gain=0.7 --block 1
exit $((failures > 0))
