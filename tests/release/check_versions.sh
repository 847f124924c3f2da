#!/usr/bin/env bash
# SPDX-License-Identifier: ISC
# Every place that states Kelvorn's release version agrees with the one
# written in project(VERSION) in CMakeLists.txt:
#   check_versions.sh VERSION KELVORN_EXE LV2_TTL SOURCE_DIR
# - `kelvorn --version` starts with "kelvorn VERSION (";
# - the LV2 description's minor and micro versions are VERSION's minor and patch;
# - CHANGELOG.md's newest released section is VERSION;
# - debian/changelog's newest entry has VERSION as its upstream version;
# - the manual page's header names VERSION.
set -uo pipefail
version="$1" exe="$2" ttl="$3" src="$4"
IFS=. read -r major minor patch <<<"$version"
failed=0
expect() {  # what, found, wanted
  if [ "$2" != "$3" ]; then
    echo "$1 says '$2', but CMakeLists.txt's project(VERSION) is '$3'"
    failed=1
  fi
}

said=$("$exe" --version)
expect "kelvorn --version" "$(sed -E 's/^kelvorn ([^ ]+) \(.*/\1/' <<<"$said")" "$version"
expect "Kelvorn.ttl's lv2:minorVersion" "$(sed -nE 's/.*lv2:minorVersion ([0-9]+) ;.*/\1/p' "$ttl")" "$minor"
expect "Kelvorn.ttl's lv2:microVersion" "$(sed -nE 's/.*lv2:microVersion ([0-9]+) ;.*/\1/p' "$ttl")" "$patch"

newest=$(sed -nE 's/^## \[([0-9][^]]*)\].*/\1/p' "$src/CHANGELOG.md" | head -n1)
expect "CHANGELOG.md's newest release" "$newest" "$version"

if [ -f "$src/debian/changelog" ]; then
  debian=$(sed -nE '1s/^kelvorn \(([^)]*)\).*/\1/p' "$src/debian/changelog")
  upstream=${debian%-*}
  expect "debian/changelog" "${upstream#*:}" "$version"
fi

page=$(sed -nE 's/^\.TH KELVORN 1 [^ ]+ "Kelvorn ([^"]+)".*/\1/p' "$src/docs/man/kelvorn.1")
expect "the manual page's header" "$page" "$version"

[ "$failed" -eq 0 ] && echo "every version is $version (LV2 $minor.$patch)"
exit "$failed"
