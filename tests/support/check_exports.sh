#!/bin/sh
# SPDX-License-Identifier: ISC
# check_exports.sh BINARY SYMBOL...: fails unless the binary's dynamic symbol
# table defines exactly the symbols named (a plug-in exports its entry points
# and nothing else).
set -eu
binary="$1"
shift
defined=$(nm -D --defined-only "$binary" | awk '{print $3}' | sort | tr '\n' ' ')
expected=$(printf '%s\n' "$@" | sort | tr '\n' ' ')
if [ "$defined" != "$expected" ]; then
  echo "exports: '$defined' (expected '$expected')"
  exit 1
fi
echo "exports: $defined"
