#!/usr/bin/env bash
# SPDX-License-Identifier: ISC
# Qtractor's plug-in scanner loads the CLAP plug-in:
# hosttests/scan-qtractor-clap.sh CLAP_BINARY WORKDIR
set -uo pipefail
source "$(dirname "$0")/common.sh"
binary="$1" work="$2"
host_env "$work"
mkdir -p "$work/clap"
cp "$binary" "$work/clap/Kelvorn.clap"
path="$work/clap/Kelvorn.clap"

echo "== Qtractor: qtractor_plugin_scan, CLAP"
# One line per plug-in: CLAP|name|in:out|midi in:out|params in:out|flags|file|index|id
line=$(echo "CLAP:$path" | timeout 60 /usr/lib/x86_64-linux-gnu/qtractor/qtractor_plugin_scan 2>&1 | grep '^CLAP|')
IFS='|' read -r kind name audio midi params flags file index id <<<"$line"
expect qtractor "entry found" "$([ -n "$line" ] && echo yes || echo no)" yes
expect qtractor "name" "$name" "$kName"
expect qtractor "audio in:out" "$audio" "$kInputs:$kOutputs"
expect qtractor "midi in:out" "$midi" "0:0"
# the nine controls, the bypass and the program choice
expect qtractor "params in:out" "$params" "$(( ${#kParamNames[@]} + 2 )):0"
# EXT: the plug-in keeps its own state (the state extension); RT: real-time
expect qtractor "flags" "$flags" "EXT,RT"
expect qtractor "file" "$path" "$file"
expect qtractor "index" "$index" 0
exit $((failures > 0))
