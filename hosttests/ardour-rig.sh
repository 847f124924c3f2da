# SPDX-License-Identifier: ISC
# The Ardour rendering rig shared by the VST and LV2 session checks (sourced
# after common.sh, with $work, $module and $cli set): a recorded silent
# session as a template, renders through a plug-in on its stereo track, and
# the command-line host's render of the same stream.
lua=(timeout 120 ardour7-lua)   # a hung engine must not stall CI
wav=(python3 "$here/wavtool.py")
leadIn=16384      # transport start mutes and fades in its first few thousand samples
presetId=9d6c3e52-1a7b-4f08-b2e4-5c0a8f3d7e61   # the float WAV export preset

# ardour_export_preset: where Ardour looks for the export preset.
ardour_export_preset() {
  mkdir -p "$XDG_CONFIG_HOME/ardour7/export"
  cp "$here/ardour/Kelvorn float WAV.format" "$here/ardour/Kelvorn float WAV.preset" "$XDG_CONFIG_HOME/ardour7/export/"
}

# ardour_template: the silent session every render copies. Recording runs in
# real time: record silence once per run, copy it after. Exits the calling
# script when no take was recorded.
ardour_template() {
  if [ ! -f "$work/template/template.ardour" ]; then
    rm -rf "$work/template"
    "${lua[@]}" "$here/ardour/make-template.lua" "$work/template" 3 >"$work/template.log" 2>&1
  fi
  local takes=("$work"/template/interchange/*/audiofiles/*%L.wav)
  expect ardour "template recorded" "$([ -f "${takes[0]}" ] && echo yes || echo no)" yes
  if [ ! -f "${takes[0]}" ]; then
    tail -n 20 "$work/template.log"
    exit 1
  fi
}

# ardour_render TAG INPUT TYPE ID PROGRAM_URI [INDEX=VALUE ...]: a copy of the
# template plays INPUT after the lead-in through the plug-in (TYPE LXVST or
# LV2, ID its unique ID or URI, PROGRAM_URI the preset to load or -); the
# changes set control INDEX (from 0) to VALUE. Leaves the played stream
# in $work/TAG-played.wav, the export in $work/TAG-export/out.wav, and the
# session saved with the plug-in in $work/TAG-session.
ardour_render() {
  local tag="$1" input="$2" type="$3" id="$4" prog="$5"; shift 5
  session="$work/$tag-session" exported="$work/$tag-export/out.wav" played="$work/$tag-played.wav"
  # The session tool sometimes crashes inside Ardour's export code (see
  # lua_exit); each crash is reported, and a fresh process tries again on a
  # fresh copy.
  local attempt left
  for attempt in 1 2 3; do
    rm -rf "$session" "$work/$tag-export"
    cp -a "$work/template" "$session"
    mkdir -p "$work/$tag-export"
    left=("$session"/interchange/*/audiofiles/*%L.wav)
    "${wav[@]}" takes "$input" "$leadIn" "${left[0]}" "${left[0]%\%L.wav}%R.wav"
    frames=$("${wav[@]}" info "${left[0]}" | awk '{print $6}')
    "${wav[@]}" pad "$input" "$leadIn" "$frames" "$played"
    "${lua[@]}" "$here/ardour/render.lua" "$session" template "$type" "$id" "$prog" \
      "$work/$tag-export" "$presetId" "$@" >"$work/$tag.log" 2>&1
    luaStatus=$? lastLog="$work/$tag.log"
    [ "$luaStatus" -lt 128 ] || ! grep -q '^render: plugin ' "$lastLog" && break
    [ "$(sed -n 's/^render: exported //p' "$lastLog")" == true ] && break
    cp "$lastLog" "$work/$tag-crash-$attempt.log"
    echo "  note  ardour-lua $tag: the session tool crashed during its export (status $luaStatus, $work/$tag-crash-$attempt.log)"
  done
  out=$(sed -n 's/^render: //p' "$work/$tag.log")
  [ -n "$out" ] || tail -n 20 "$work/$tag.log"
}
# cli_render TAG PROGRAM [--set NAME=VALUE ...]: our host renders the same
# stream through the VST module, no longer than it, into $work/TAG-cli.wav.
cli_render() {
  local tag="$1" prog="$2"; shift 2
  local cmd=("$cli" render "$work/$tag-played.wav" "$work/$tag-cli.wav" --plugin "$module" --program "$prog" "$@"
               --tail 0 --format wavfloat)
  echo "  (${cmd[*]})"
  "${cmd[@]}" >"$work/$tag-cli.log" 2>&1 || tail -n 5 "$work/$tag-cli.log"
}
field() { sed -n "s/^$1 //p" <<<"$out"; }
# lua_exit FIELD: the session tool should exit cleanly. Ardour 7.3's export
# with the dummy backend at times corrupts its own heap (as often without any
# plug-in on the track; never under valgrind), and the process dies at a later
# allocation or at teardown. A crash after a complete export is reported and
# leaves the verdict to the exported file.
lua_exit() {
  if [ "$luaStatus" -eq 0 ]; then
    expect ardour-lua "$1" 0 0
  elif [ "$(field exported)" == true ]; then
    echo "  note  ardour-lua $1: $luaStatus (the session tool crashed after its export; see $lastLog)"
  else
    expect ardour-lua "$1" "$luaStatus" 0
  fi
}

# param_values: the values the session reports, one line.
param_values() { field param | cut -d' ' -f2 | paste -sd' '; }
# as_float VALUE...: each value as the 32-bit float Ardour reports ("%.9g").
as_float() {
  python3 -c 'import struct,sys
print(" ".join("%.9g" % struct.unpack("f", struct.pack("f", float(v)))[0] for v in sys.argv[1:]))' "$@"
}
# with_changes "VALUES" [INDEX=VALUE ...]: the space-separated values with
# the changes applied, one line.
with_changes() {
  local -a values
  read -r -a values <<<"$1"
  shift
  local change
  for change in "$@"; do values[${change%%=*}]=${change#*=}; done
  echo "${values[*]}"
}
# program_values P [INDEX=VALUE ...]: named program P's values (parameter
# table order) with the changes applied, one line.
program_values() { with_changes "${kProgramValues[$1]}" "${@:2}"; }
# cli_changes INDEX=VALUE ...: the same changes as kelvorn render options, one a line.
cli_changes() {
  local change
  for change in "$@"; do printf -- '--set\n%s=%s\n' "${kParamNames[${change%%=*}]}" "${change#*=}"; done
}

# Recall: a second process reopens the session the render saved, and the
# plug-in comes back with its name, its identity (ID_WHAT: what the identity
# is called in the report) and its parameter values.
#   check_recall ID_WHAT ID VALUES_WHAT VALUES
check_recall() {
  "${lua[@]}" "$here/ardour/recall.lua" "$session" template >"$work/recall.log" 2>&1
  expect recall "exit status" "$?" 0
  local back
  back=$(sed -n 's/^recall: //p' "$work/recall.log")
  [ -n "$back" ] || tail -n 20 "$work/recall.log"
  expect recall "plugin" "$(sed -n 's/^plugin //p' <<<"$back")" "$kName"
  expect recall "$1" "$(sed -n 's/^unique-id //p' <<<"$back")" "$2"
  expect recall "$3" "$(sed -n 's/^param [0-9]* //p' <<<"$back" | paste -sd' ')" "$4"
}
