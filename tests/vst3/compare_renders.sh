#!/bin/sh
# SPDX-License-Identifier: ISC
# Fails unless the VST3 module renders every fixed case to the same bits as
# the VST 2.4 module: compare_renders.sh RENDER_CHECKSUMS VST2_MODULE
# VST3_RENDER_CHECKSUMS VST3_BINARY
set -eu
expected=$(mktemp)
actual=$(mktemp)
trap 'rm -f "$expected" "$actual"' EXIT
"$1" "$2" > "$expected"
"$3" "$4" > "$actual"
diff "$expected" "$actual"
echo "$(wc -l < "$expected") renders identical"
