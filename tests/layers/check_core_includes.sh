#!/usr/bin/env bash
# SPDX-License-Identifier: ISC
# The core (the effect, its pitch stage, the value formatting) is the bottom
# floor: it includes nothing of any plug-in format or of the hosts above it.
# Fails naming each core file that includes a header of vst/, lv2/ or host/,
# or an LV2 system header.
set -euo pipefail
root="$1"
upper=$(cd "$root" && find vst lv2 host -name '*.h' -printf '%f\n' 2>/dev/null | sort -u)
status=0
while IFS= read -r file; do
  while IFS= read -r included; do
    name=$(basename "$included")
    if [[ "$included" == lv2/* ]] || grep -qxF "$name" <<<"$upper"; then
      echo "core file $file includes $included, which belongs to a format or a host"
      status=1
    fi
  done < <(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"]\([^>"]*\)[>"].*/\1/p' "$root/$file")
done < <(cd "$root" && find effect text -name '*.h' -o -name '*.cpp' -o -name '*.inc' | sort)
[ "$status" -eq 0 ] && echo "the core includes no format or host header"
exit "$status"
