#!/bin/sh
# SPDX-License-Identifier: ISC
# Fails unless the Windows module exports exactly VSTPluginMain and main, at
# the same address, and imports nothing beyond KERNEL32.dll and msvcrt.dll
# (the compiler's C++ runtime is linked in).
set -eu
module="$1"
dump=$(x86_64-w64-mingw32-objdump -p "$module")
names=$(printf '%s\n' "$dump" | sed -n '/\[Ordinal\/Name Pointer\] Table/,/^$/p' | awk '/\[/ && !/Table/ {print $NF}' | sort | tr '\n' ' ')
if [ "$names" != "VSTPluginMain main " ]; then
  echo "exports: '$names' (expected 'VSTPluginMain main ')"
  exit 1
fi
addresses=$(printf '%s\n' "$dump" | sed -n '/Export Address Table -- Ordinal Base/,/^$/p' | awk '/Export RVA/ {print $(NF-2)}' | sort -u | wc -l)
if [ "$addresses" -ne 1 ]; then
  echo "VSTPluginMain and main are not one function"
  exit 1
fi
imports=$(printf '%s\n' "$dump" | awk '/DLL Name:/ {print $3}' | sort | tr '\n' ' ')
if [ "$imports" != "KERNEL32.dll msvcrt.dll " ]; then
  echo "imports: '$imports' (expected 'KERNEL32.dll msvcrt.dll ')"
  exit 1
fi
echo "exports: $names imports: $imports"
