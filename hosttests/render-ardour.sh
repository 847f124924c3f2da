#!/usr/bin/env bash
# SPDX-License-Identifier: ISC
# A real sequencer renders through the module, and the saved session recalls
# its settings: hosttests/render-ardour.sh MODULE KELVORN_CLI WORKDIR
#
# Ardour's headless session tool puts the module on a stereo track of a
# 48 kHz session, selects program 3 ("Echo": no pitch stage, both delays
# longer than any block, so block boundaries cannot change the result),
# changes two parameters by index and exports. The export must equal, bit
# for bit, what our command-line host renders from the same stream. A second
# render through the pitch stage compares where the reflections begin.
set -uo pipefail
source "$(dirname "$0")/common.sh"
module="$1" cli="$2" work="$3"
source "$here/ardour-rig.sh"
host_env "$work"
stage_module "$module" "$work/vst"
export LXVST_PATH="$work/vst"   # replaces Ardour's default search path
program=3
changes=(1=0.25 3=0.75)   # Angle, W1Gain (control numbers of the parameter table)
# vst_program N: program N as Ardour lists the module's programs.
vst_program() { printf 'VST:%s:%04d' "$kUniqueId" "$1"; }

echo "== Ardour: headless session render and recall"
# The session tool never scans: it uses only what the scanner has cached.
LD_LIBRARY_PATH=/usr/lib/ardour7 timeout 60 /usr/lib/ardour7/ardour-vst-scanner -f "$work/vst/Kelvorn.so" >"$work/scan.log" 2>&1
ardour_export_preset
ardour_template

"${wav[@]}" input "$work/input.wav" 12000
RENDER_SAVE=1 ardour_render echo "$work/input.wav" LXVST "$kUniqueId" "$(vst_program "$program")" "${changes[@]}"
lua_exit "exit status"
expect ardour-lua "engine rate" "$(field engine-rate)" 48000
expect ardour-lua "session rate" "$(field session-rate)" 48000
expect ardour-lua "session saved" "$(grep -c '^saved$' <<<"$out")" 1

expect ardour-lua "plugin" "$(field plugin)" "$kName"
expect ardour-lua "maker" "$(field maker)" "$kVendor"
presets=$(field preset)
expect ardour-lua "programs" "$(grep -c . <<<"$presets")" "${#kProgramNames[@]}"
# Ardour labels each program "NUMBER - NAME".
for i in "${!kProgramNames[@]}"; do
  expect ardour-lua "program $i" "$(sed -n "s/^VST:$kUniqueId:$(printf %04d "$i") //p" <<<"$presets")" "$i - ${kProgramNames[$i]}"
done
expect ardour-lua "parameter names" "$(field param-name | cut -d' ' -f2- | paste -sd' ')" "${kParamNames[*]}"
expect ardour-lua "selected program" "$(field program)" "$(vst_program "$program") $program - ${kProgramNames[$program]}"

# Program 3 as stored, with the two changes on top.
# shellcheck disable=SC2046
wantText=$(as_float $(program_values "$program" "${changes[@]}"))
expect ardour-lua "parameter values" "$(param_values)" "$wantText"
expect ardour-lua "export finished" "$(field exported)" true

# The plug-in must have changed the sound: a silent stand-in or a skipped
# plug-in would export the played stream unchanged.
expect ardour "export differs from input" \
  "$("${wav[@]}" compare "$exported" "$played" 2>&1 | grep -c '^differing-samples [1-9]')" 1

if [ -x "$cli" ]; then
  mapfile -t cliChanges < <(cli_changes "${changes[@]}")
  cli_render echo "$program" "${cliChanges[@]}"
  report=$("${wav[@]}" compare "$exported" "$work/echo-cli.wav" 2>&1)
  sed 's/^/    /' <<<"$report"
  expect render "channels" "$(sed -n 's/^channels //p' <<<"$report")" "2 2"
  expect render "rate" "$(sed -n 's/^rate //p' <<<"$report")" "48000 48000"
  expect render "frames" "$(sed -n 's/^frames //p' <<<"$report")" "$frames $frames"
  expect render "differing samples" "$(sed -n 's/^differing-samples \([0-9]*\).*/\1/p' <<<"$report")" 0
else
  expect render "command-line host" "missing: $cli" "$cli"
fi

check_recall "unique id" "$kUniqueId" "parameter values" "$wantText"

# Program 2 ("Walking Up") sends wall 1's reflection through the pitch
# stage of wall 2. There the samples may depend on how a host cuts blocks,
# so only where an impulse's reflections begin is compared.
"${wav[@]}" impulse "$work/impulse.wav" 4000
ardour_render pitch "$work/impulse.wav" LXVST "$kUniqueId" "$(vst_program 2)"
lua_exit "pitch: exit status"
expect ardour-lua "pitch: selected program" "$(field program)" "$(vst_program 2) 2 - ${kProgramNames[2]}"
onsets=$("${wav[@]}" onsets "$exported" | paste -sd' ')
# Wall 1 returns the impulse unshifted, 33075 samples late.
expect ardour "pitch: wall 1 onset" "$(grep -c "channel 0:.* $((leadIn + 33075)) " <<<"$onsets ")" 1
if [ -x "$cli" ]; then
  cli_render pitch 2
  report=$("${wav[@]}" onsets "$exported" "$work/pitch-cli.wav")
  expect render "pitch: onset counts" "$(sed -n 's/^same-count //p' <<<"$report")" yes
  # The pitch stage's framing moves a smeared onset by well under one
  # analysis window; reflections lie 33075 samples apart.
  shift=$(sed -n 's/^largest-shift //p' <<<"$report")
  expect render "pitch: onsets within 512" "$([ -n "$shift" ] && [ "$shift" -le 512 ] && echo yes || echo "no ($shift)")" yes
fi
exit $((failures > 0))
