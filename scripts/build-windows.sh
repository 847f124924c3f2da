#!/usr/bin/env bash
# SPDX-License-Identifier: ISC
# Cross-builds the plug-in for 64-bit Windows: scripts/build-windows.sh DIR
# [cmake options...]. Installs mingw-w64 and wine64 when missing, configures
# DIR with our toolchain file and leaves the plug-ins in DIR/Kelvorn.dll
# (VST 2.4) and DIR/Kelvorn.vst3/Contents/x86_64-win/Kelvorn.vst3 (VST3).
set -euo pipefail
dir="${1:?usage: build-windows.sh DIR [cmake options...]}"; shift
root="$(cd "$(dirname "$0")/.." && pwd)"

# What this build needs, also on a machine that never ran install-deps.sh.
needed=(build-essential cmake googletest mingw-w64 wine64 dpf-source)
missing=()
for p in "${needed[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  echo "Installing: ${missing[*]}"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

cmake -S "$root" -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" "$@" >/dev/null
cmake --build "$dir" -j "$(nproc)"
# The DLL a host loads, at the top of DIR.
test -f "$dir/Kelvorn.dll"
test -f "$dir/Kelvorn.vst3/Contents/x86_64-win/Kelvorn.vst3"
echo "built $dir/Kelvorn.dll and $dir/Kelvorn.vst3"
