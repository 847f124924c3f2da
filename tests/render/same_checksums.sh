#!/bin/sh
# SPDX-License-Identifier: ISC
# same_checksums.sh TOOL BINARY REFERENCE_TOOL REFERENCE_BINARY: fails unless
# both checksum tools print the same lines, i.e. the two plug-ins render
# every case bit for bit alike.
set -eu
expected=$(mktemp)
actual=$(mktemp)
trap 'rm -f "$expected" "$actual"' EXIT
"$3" "$4" >"$expected"
"$1" "$2" >"$actual"
if ! diff "$expected" "$actual"; then
  echo "$2 renders differently from $4 (< reference, > this one)"
  exit 1
fi
echo "$(wc -l <"$expected") renders bit-identical to $4"
