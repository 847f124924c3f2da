#!/usr/bin/env bash
# SPDX-License-Identifier: ISC
# The floors of the source tree, each folder on one:
#   0-2  the core: text and demo (0), effect/pitch (1), effect (2)
#   3    the plug-in formats: vst, lv2, clap, vst3
#   4    the programs that host them: host (the command), web (the page)
#   5    python (the module, on the command's file handling)
# A source file may include headers of its own folder and of lower floors
# only: never of a folder on its own floor or above. Fails naming each
# include that breaks this. check_floors.sh ROOT
set -euo pipefail
root="$1"
declare -A floor=([text]=0 [demo]=0 [effect/pitch]=1 [effect]=2 [vst]=3 [lv2]=3 [clap]=3 [vst3]=3
                  [host]=4 [web]=4 [python/src]=5)
declare -A home=()  # header name -> folder
for folder in "${!floor[@]}"; do
  [ -d "$root/$folder" ] || continue
  while IFS= read -r h; do home[$h]="$folder"; done < <(cd "$root/$folder" && find . -maxdepth 1 -name '*.h' -printf '%f\n')
done
status=0
for folder in "${!floor[@]}"; do
  [ -d "$root/$folder" ] || continue
  while IFS= read -r file; do
    while IFS= read -r included; do
      name=$(basename "$included")
      other="${home[$name]:-}"
      if [ -n "$other" ] && [ "$other" != "$folder" ] && [ "${floor[$other]}" -ge "${floor[$folder]}" ]; then
        echo "$folder/$file includes $included of $other/, a folder on floor ${floor[$other]} (its own is ${floor[$folder]})"
        status=1
      fi
      if [ "${floor[$folder]}" -le 2 ] && [[ "$included" == lv2/* || "$included" == clap/* ]]; then
        echo "$folder/$file includes the plug-in interface header $included"
        status=1
      fi
    done < <(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"]\([^>"]*\)[>"].*/\1/p' "$root/$folder/$file")
  done < <(cd "$root/$folder" && find . -maxdepth 1 \( -name '*.h' -o -name '*.cpp' -o -name '*.inc' \) -printf '%f\n' | sort)
done
[ "$status" -eq 0 ] && echo "every folder includes only its own headers and those of lower floors"
exit "$status"
