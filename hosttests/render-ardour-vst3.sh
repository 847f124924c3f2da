#!/usr/bin/env bash
# SPDX-License-Identifier: ISC
# Ardour renders through the VST3 plug-in, and the saved session recalls it:
# hosttests/render-ardour-vst3.sh BUNDLE MODULE KELVORN_CLI WORKDIR
#
# The same rig as the VST check (render-ardour.sh): Ardour's scanner lists
# the bundle's class; its headless session tool loads the plug-in by its
# class ID onto a stereo track of a 48 kHz session, selects program 3
# ("Echo"), changes two parameters by number and exports. The export must
# equal, bit for bit, what our command-line host renders from the same stream
# through the VST 2.4 module with the same program and values.
set -uo pipefail
source "$(dirname "$0")/common.sh"
bundle="$1" module="$2" cli="$3" work="$4"
source "$here/ardour-rig.sh"
host_env "$work"
mkdir -p "$work/vst3"
rm -rf "$work/vst3/Kelvorn.vst3"
cp -r "$bundle" "$work/vst3/Kelvorn.vst3"
# A cache entry made in the same second as the binary's change counts as stale.
find "$work/vst3" -exec touch -h -d "@$(($(date +%s) - 10))" {} +
export VST3_PATH="$work/vst3"   # Ardour's VST3 search path, in place of its default
program=3
changes=(1=0.25 3=0.75)   # Angle, W1Gain (control numbers of the parameter table)

echo "== Ardour: VST3 scan, headless session render and recall"
scan=$(LD_LIBRARY_PATH=/usr/lib/ardour7 timeout 60 /usr/lib/ardour7/ardour-vst3-scanner -v -f \
  "$work/vst3/Kelvorn.vst3" 2>&1)
echo "$scan" >"$work/scan.log"
expect ardour "scanner lists the class" "$(grep -ci "$kVst3ClassId" <<<"$scan" | awk '{print ($1 > 0) ? "yes" : "no"}')" yes
ardour_export_preset
ardour_template

# vst3_program N: program N as Ardour lists the class's program list.
vst3_program() { printf 'VST3-P:%s:%04d' "$kVst3ClassId" "$1"; }

"${wav[@]}" input "$work/input.wav" 12000
RENDER_SAVE=1 ardour_render vst3-echo "$work/input.wav" VST3 "$kVst3ClassId" "$(vst3_program "$program")" "${changes[@]}"
lua_exit "exit status"
expect ardour-lua "engine rate" "$(field engine-rate)" 48000
expect ardour-lua "session saved" "$(grep -c '^saved$' <<<"$out")" 1
expect ardour-lua "plugin" "$(field plugin)" "$kName"
expect ardour-lua "maker" "$(field maker)" "$kVendor"
presets=$(field preset)
expect ardour-lua "programs" "$(grep -c . <<<"$presets")" 5
for i in 0 1 2 3 4; do
  expect ardour-lua "program $i" "$(sed -n "s/^$(vst3_program "$i") //p" <<<"$presets")" "${kProgramNames[$i]}"
done
# The nine controls by their long names, then the host's bypass.
expect ardour-lua "parameter names" "$(field param-name | cut -d' ' -f2- | paste -sd'|')" \
  "$(IFS='|'; echo "${kLv2Names[*]}")|Bypass"
expect ardour-lua "selected program" "$(field program)" "$(vst3_program "$program") ${kProgramNames[$program]}"
# Program 3 as the table has it, the two changes on top, and the bypass off.
# shellcheck disable=SC2046
wantText="$(as_float $(program_values "$program" "${changes[@]}")) 0"
expect ardour-lua "parameter values" "$(param_values)" "$wantText"
expect ardour-lua "export finished" "$(field exported)" true
expect ardour "export differs from input" \
  "$("${wav[@]}" compare "$exported" "$played" 2>&1 | grep -c '^differing-samples [1-9]')" 1

if [ -x "$cli" ]; then
  mapfile -t cliChanges < <(cli_changes "${changes[@]}")
  cli_render vst3-echo "$program" "${cliChanges[@]}"
  report=$("${wav[@]}" compare "$exported" "$work/vst3-echo-cli.wav" 2>&1)
  sed 's/^/    /' <<<"$report"
  expect render "frames" "$(sed -n 's/^frames //p' <<<"$report")" "$frames $frames"
  expect render "differing samples" "$(sed -n 's/^differing-samples \([0-9]*\).*/\1/p' <<<"$report")" 0
else
  expect render "command-line host" "missing: $cli" "$cli"
fi

check_recall "class id" "$kVst3ClassId" "parameter values" "$wantText"
exit $((failures > 0))
