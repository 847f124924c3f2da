#!/usr/bin/env bash
# SPDX-License-Identifier: ISC
# Prints, for each ELF file given, the highest GLIBC_, GLIBCXX_ and CXXABI_
# symbol versions it needs (what the oldest system that loads it must have)
# and the libraries it names, as one Markdown table row per file:
#   scripts/symbol-versions.sh FILE...
# "-" means the file needs no version of that library (the C++ runtime is
# linked in, or not used).
set -euo pipefail
[ $# -gt 0 ] || { echo "usage: symbol-versions.sh FILE..." >&2; exit 2; }

# highest PREFIX REFS: the highest PREFIXn.n.n among REFS, or -.
highest() {
  local v
  v=$(grep -o "$1[0-9.]*" <<<"$2" | sed "s/^$1//" | sort -V | tail -n 1 || true)
  if [ -n "$v" ]; then echo "$1$v"; else echo -; fi
}

echo "| file | GLIBC | GLIBCXX | CXXABI | libraries needed |"
echo "|---|---|---|---|---|"
for f in "$@"; do
  # The version references section lists every version the file needs.
  refs=$(objdump -p "$f" | sed -n '/^Version References:/,/^$/p')
  needed=$(objdump -p "$f" | awk '$1 == "NEEDED" { print $2 }' | paste -sd' ' -)
  echo "| $f | $(highest GLIBC_ "$refs") | $(highest GLIBCXX_ "$refs") | $(highest CXXABI_ "$refs") | ${needed:--} |"
done
