#!/bin/sh
# SPDX-License-Identifier: ISC
# check_windows_module_handle.sh EMULATOR PROBE DLL: finds hInstance in the
# DLL's symbol table and lets the probe check, under the emulator, that the
# loaded DLL's hInstance holds its own module handle.
set -eu
emulator="$1"; probe="$2"; dll="$3"
base=$(x86_64-w64-mingw32-objdump -p "$dll" | awk '$1 == "ImageBase" {print $2}')
symbol=$(x86_64-w64-mingw32-nm "$dll" | awk '$3 == "hInstance" {print $1}')
if [ -z "$base" ] || [ -z "$symbol" ]; then
  echo "no ImageBase or hInstance symbol in $dll"
  exit 1
fi
"$emulator" "$probe" "$dll" "$base" "$symbol"
