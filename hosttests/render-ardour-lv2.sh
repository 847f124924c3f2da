#!/usr/bin/env bash
# SPDX-License-Identifier: ISC
# Ardour renders through the LV2 plug-in, and the saved session recalls its
# controls: hosttests/render-ardour-lv2.sh BUNDLE MODULE KELVORN_CLI WORKDIR
#
# The same rig as the VST check (render-ardour.sh): Ardour's headless
# session tool loads the plug-in by its URI onto a stereo track of a 48 kHz
# session, loads a preset, changes controls by number and exports. Each
# export must equal, bit for bit, what our command-line host renders from
# the same stream through the VST module with the same program and values.
set -uo pipefail
source "$(dirname "$0")/common.sh"
bundle="$1" module="$2" cli="$3" work="$4"
source "$here/ardour-rig.sh"
host_env "$work"
mkdir -p "$work/lv2"
rm -rf "$work/lv2/Kelvorn.lv2"
cp -r "$bundle" "$work/lv2/Kelvorn.lv2"
export LV2_PATH="$work/lv2:/usr/lib/lv2"   # Ardour finds LV2 bundles there, without a scan
lv2_preset() { echo "$kLv2PresetPrefix$1"; }

echo "== Ardour: headless session render and recall of the LV2 plug-in"
ardour_export_preset
ardour_template

# lv2_preset_values P [INDEX=VALUE ...]: preset P's control values (in the
# controls' units) with the changes applied, one line.
lv2_preset_values() { with_changes "${kLv2PresetValues[$1]}" "${@:2}"; }

# lv2_session_render TAG PROGRAM "INDEX=NORMALIZED ..." [INDEX=VALUE ...]:
# Ardour's export with the controls changed (in their units) and our host's
# render of the same stream with the same changes as normalized values,
# compared bit for bit; leaves $wantText, the control values the session
# should hold.
lv2_session_render() {
  local tag="$1" program="$2" normalized="$3"; shift 3
  ardour_render "$tag" "$work/input.wav" LV2 "$kLv2Uri" "$(lv2_preset "$program")" "$@"
  lua_exit "$tag: exit status"
  expect ardour-lua "$tag: plugin" "$(field plugin)" "$kName"
  expect ardour-lua "$tag: selected program" "$(field program)" "$(lv2_preset "$program") ${kProgramNames[$program]}"
  # shellcheck disable=SC2046
  wantText=$(as_float $(lv2_preset_values "$program" "$@"))
  expect ardour-lua "$tag: control values" "$(param_values)" "$wantText"
  expect ardour-lua "$tag: export finished" "$(field exported)" true
  expect ardour "$tag: export differs from input" \
    "$("${wav[@]}" compare "$exported" "$played" 2>&1 | grep -c '^differing-samples [1-9]')" 1
  local cliChanges
  # shellcheck disable=SC2086
  mapfile -t cliChanges < <(cli_changes $normalized)
  cli_render "$tag" "$program" "${cliChanges[@]}"
  local report
  report=$("${wav[@]}" compare "$exported" "$work/$tag-cli.wav" 2>&1)
  sed 's/^/    /' <<<"$report"
  expect render "$tag: frames" "$(sed -n 's/^frames //p' <<<"$report")" "$frames $frames"
  expect render "$tag: differing samples" "$(sed -n 's/^differing-samples \([0-9]*\).*/\1/p' <<<"$report")" 0
}

"${wav[@]}" input "$work/input.wav" 12000
RENDER_SAVE=1 lv2_session_render lv2-echo 3 "1=0.25 3=0.75" 1=0.25 3=1.5   # Angle, W1Gain (factor 1.5)
session="$work/lv2-echo-session"
echoValues=$wantText
expect ardour-lua "session rate" "$(field session-rate)" 48000
expect ardour-lua "session saved" "$(grep -c '^saved$' <<<"$out")" 1
expect ardour-lua "maker" "$(field maker)" "$kVendor"
expect ardour-lua "control names" "$(field param-name | cut -d' ' -f2- | paste -sd'|')" "$(IFS='|'; echo "${kLv2Names[*]}")"
presets=$(field preset | sort)
expect ardour-lua "presets" "$(grep -c . <<<"$presets")" 5
for i in 0 1 2 3 4; do
  expect ardour-lua "preset $i" "$(sed -n "s|^$(lv2_preset "$i") ||p" <<<"$presets")" "${kProgramNames[$i]}"
done
# Ardour stores an LV2 plug-in's controls by symbol.
expect ardour "session stores Angle" "$(grep -c '<Port symbol="Angle" value="0.25"/>' "$session"/*.ardour)" 1
expect ardour "session stores the gain factor" "$(grep -c '<Port symbol="W1GainFactor" value="1.5"/>' "$session"/*.ardour)" 1

check_recall "uri" "$kLv2Uri" "control values" "$echoValues"

# Program 2 ("Walking Up") runs wall 2's pitch stage. A pitch stage analyses
# one frame every 256 samples counted from the instance's creation, and
# Ardour runs its plug-ins on silence before the export begins, so there
# only where an impulse's reflections begin is compared (as for the VST
# module); lv2file checks the pitch stages bit for bit.
"${wav[@]}" impulse "$work/impulse.wav" 4000
ardour_render lv2-pitch "$work/impulse.wav" LV2 "$kLv2Uri" "$(lv2_preset 2)"
lua_exit "lv2-pitch: exit status"
expect ardour-lua "lv2-pitch: selected program" "$(field program)" "$(lv2_preset 2) ${kProgramNames[2]}"
onsets=$("${wav[@]}" onsets "$exported" | paste -sd' ')
# Wall 1 returns the impulse unshifted, 33075 samples late.
expect ardour "lv2-pitch: wall 1 onset" "$(grep -c "channel 0:.* $((leadIn + 33075)) " <<<"$onsets ")" 1
cli_render lv2-pitch 2
report=$("${wav[@]}" onsets "$exported" "$work/lv2-pitch-cli.wav")
expect render "lv2-pitch: onset counts" "$(sed -n 's/^same-count //p' <<<"$report")" yes
shift=$(sed -n 's/^largest-shift //p' <<<"$report")
expect render "lv2-pitch: onsets within 512" "$([ -n "$shift" ] && [ "$shift" -le 512 ] && echo yes || echo "no ($shift)")" yes
exit $((failures > 0))
