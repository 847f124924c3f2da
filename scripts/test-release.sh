#!/usr/bin/env bash
# SPDX-License-Identifier: ISC
# The release stage: makes the release (scripts/release.sh) from a clean clone
# of HEAD, twice, in different folders at different times, and checks that
#   - the release script refuses a dirty tree and versions that disagree;
#   - the two dist/ folders are byte-identical (diffoscope explains a
#     difference);
#   - the archives hold what they must;
#   - the packages install with apt over an older version (whose VST
#     module still sat directly in /usr/lib/vst), and then lv2ls lists the
#     plug-in, kelvorn list finds the VST module, man finds the page, and the
#     installed kelvorn through the installed VST module, lv2file through the
#     installed LV2 plug-in, the installed VST3 and CLAP plug-ins and the
#     archive's render what the build tree renders, bit for bit;
#   - purging leaves no file, folder or dangling link behind.
#   scripts/test-release.sh [BUILD]   (BUILD: the project's build folder, default build)
# Needs root for apt (uses sudo otherwise). Tests the committed HEAD: changes
# not committed are not in the release.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
tree="$root/${1:-build}"
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"

bash scripts/install-deps.sh debhelper lintian zip fakeroot diffoscope-minimal man-db file

work=$(mktemp -d "${TMPDIR:-/tmp}/kelvorn-test-release.XXXXXX")
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
finish() {
  if [ "$failures" -eq 0 ]; then rm -rf "$work"; echo "release stage: all checks passed";
  else echo "release stage: $failures check(s) failed; work folder left in $work"; exit 1; fi
}

# The build tree the releases are compared with.
checksums=(render_checksums vst3_render_checksums clap_render_checksums)
if [ ! -x "$tree/kelvorn" ] || [ ! -f "$tree/Kelvorn.so" ] || [ ! -f "$tree/Kelvorn.lv2/Kelvorn.so" ] ||
   [ ! -x "$tree/tests/render/clap_render_checksums" ] || [ ! -x "$tree/tests/vst3/vst3_render_checksums" ]; then
  cmake -S . -B "$tree" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  cmake --build "$tree" --target kelvorn kelvorn_module kelvorn_lv2 "${checksums[@]}" -j "$(nproc)"
fi

head=$(git rev-parse HEAD)
clone() { git clone -q --no-hardlinks "$root" "$1" && git -C "$1" checkout -q --detach "$head"; }
ident=(-c user.name=release-test -c user.email=release-test@invalid)

echo "== Release: refusals"
clone "$work/a"
# expect_refusal WHAT PATTERN: release.sh in clone a stops at once with one
# line matching PATTERN.
expect_refusal() {
  local out status=0
  out=$(cd "$work/a" && bash scripts/release.sh 2>&1) || status=$?
  if [ "$status" -ne 0 ] && [ "$(grep -c . <<<"$out")" -eq 1 ] && grep -q "$2" <<<"$out"; then
    echo "  $1: $out"
  else
    fail "$1: release.sh exited $status with: $out"
  fi
}
echo >>"$work/a/README.md"
expect_refusal "uncommitted change" "uncommitted"
git -C "$work/a" checkout -q -- README.md
sed -i 's/^project(Kelvorn VERSION [0-9.]*/project(Kelvorn VERSION 9.9.9/' "$work/a/CMakeLists.txt"
git "${ident[@]}" -C "$work/a" commit -qam "another version"
expect_refusal "CMakeLists.txt's version changed alone" "versions disagree"
git -C "$work/a" reset -q --hard "$head"

echo "== Release: first build"
(cd "$work/a" && bash scripts/release.sh)
dist="$work/a/dist"
echo "== Release: second build, in another folder"
clone "$work/second-build"
(cd "$work/second-build" && bash scripts/release.sh) >"$work/second-build.log" 2>&1 ||
  { tail -n 20 "$work/second-build.log"; fail "the second release build failed"; finish; }
for f in "$dist"/*; do
  name=$(basename "$f")
  if cmp -s "$f" "$work/second-build/dist/$name"; then
    echo "  identical: $name"
  else
    fail "$name differs between the two builds:"
    diffoscope --text - "$f" "$work/second-build/dist/$name" | head -n 60 || true
  fi
done
[ "$(ls "$dist" | wc -l)" -eq "$(ls "$work/second-build/dist" | wc -l)" ] ||
  fail "the two builds made different sets of files"

version=$(sed -n 's/^project(Kelvorn VERSION \([0-9][0-9.]*\).*/\1/p' CMakeLists.txt)
deb_version=$(dpkg-parsechangelog -l debian/changelog -S Version)
arch=$(dpkg-architecture -qDEB_HOST_ARCH)

echo "== Release: the archives' contents"
linux="kelvorn-$version-linux-x86_64"
windows="kelvorn-$version-windows-x64"
expect_list() {
  local what="$1" got="$2" want="$3"
  if [ "$got" == "$want" ]; then echo "  $what: $(grep -c . <<<"$got") entries as expected";
  else fail "$what holds:"; diff <(echo "$want") <(echo "$got") || true; fi
}
expect_list "$linux.tar.gz" "$(tar -tzf "$dist/$linux.tar.gz" | grep -v '/$' | sort)" "$(sort <<EOF
$linux/INSTALL.txt
$linux/Kelvorn.fxb
$linux/LICENSE
$linux/NOTICES
$linux/README.md
$linux/bin/kelvorn
$linux/lib/lv2/Kelvorn.lv2/Kelvorn.so
$linux/lib/lv2/Kelvorn.lv2/Kelvorn.ttl
$linux/lib/lv2/Kelvorn.lv2/manifest.ttl
$linux/lib/lv2/Kelvorn.lv2/presets.ttl
$linux/lib/vst/kelvorn/Kelvorn.so
$linux/lib/vst3/Kelvorn.vst3/Contents/x86_64-linux/Kelvorn.so
$linux/lib/clap/Kelvorn.clap
$linux/share/man/man1/kelvorn.1
EOF
)"
expect_list "$windows.zip" "$(unzip -Z1 "$dist/$windows.zip" | sort)" "$(sort <<EOF
$windows/INSTALL.txt
$windows/Kelvorn.clap
$windows/Kelvorn.dll
$windows/Kelvorn.fxb
$windows/Kelvorn.vst3/Contents/x86_64-win/Kelvorn.vst3
$windows/LICENSE.txt
$windows/NOTICES.txt
EOF
)"
unzip -q "$dist/$windows.zip" -d "$work/zip"
for f in Kelvorn.dll Kelvorn.clap Kelvorn.vst3/Contents/x86_64-win/Kelvorn.vst3; do
  [[ "$(file "$work/zip/$windows/$f")" == *"PE32+ executable (DLL)"*x86-64* ]] || fail "$f is not a 64-bit Windows DLL"
done
tar -xzf "$dist/$linux.tar.gz" -C "$work"
# (Each output is read whole before grep looks at it: grep -q would stop
# reading early, and pipefail would count the writer's SIGPIPE as a failure.)
bank=$("$work/$linux/bin/kelvorn" preset show "$work/$linux/Kelvorn.fxb")
grep -q '^Program 4 "Talking to Myself"' <<<"$bank" && echo "  Kelvorn.fxb holds the programs" ||
  fail "the archive's Kelvorn.fxb does not hold the programs"
sed 's/^/  /' "$dist/kelvorn-$version-symbol-versions.md"

echo "== Release: an older version installed, then the packages over it"
# The older version: the same packages relabelled 1.1.99-1, with the VST
# module where older installs put it (directly in /usr/lib/vst).
old="$work/old"
mkdir -p "$old"
for p in kelvorn kelvorn-vst kelvorn-lv2; do
  d="$old/$p"
  dpkg-deb -R "$dist/${p}_${deb_version}_$arch.deb" "$d"
  sed -i -e "s/^Version: .*/Version: 1.1.99-1/" -e "s/(= $deb_version)/(= 1.1.99-1)/g" "$d/DEBIAN/control"
  if [ "$p" == kelvorn-vst ]; then
    mv "$d/usr/lib/vst/kelvorn/Kelvorn.so" "$d/usr/lib/vst/Kelvorn.so"
    rmdir "$d/usr/lib/vst/kelvorn"
    sed -i 's| usr/lib/vst/kelvorn/Kelvorn.so$| usr/lib/vst/Kelvorn.so|' "$d/DEBIAN/md5sums"
  fi
  dpkg-deb --root-owner-group -b "$d" "$old/${p}_1.1.99-1_$arch.deb" >/dev/null
done
apt_install() { DEBIAN_FRONTEND=noninteractive $sudo apt-get -o DPkg::Lock::Timeout=600 install -y -qq --no-install-recommends "$@" >"$work/apt.log" 2>&1 || { tail -n 20 "$work/apt.log"; return 1; }; }
# From a machine without them (a run stopped halfway may have left them).
installed=$(dpkg-query -W -f='${Package} ${Status}\n' kelvorn kelvorn-vst kelvorn-vst3 kelvorn-clap kelvorn-lv2 2>/dev/null |
  awk '$NF == "installed" { print $1 }' || true)
if [ -n "$installed" ]; then
  echo "  purging what an earlier run left installed: $installed"
  DEBIAN_FRONTEND=noninteractive $sudo apt-get -o DPkg::Lock::Timeout=600 purge -y -qq $installed >"$work/apt.log" 2>&1
fi
apt_install "$old"/*.deb || fail "the older packages do not install"
[ -f /usr/lib/vst/Kelvorn.so ] || fail "the older kelvorn-vst did not install /usr/lib/vst/Kelvorn.so"
apt_install "$dist/kelvorn_${deb_version}_$arch.deb" "$dist/kelvorn-vst_${deb_version}_$arch.deb" \
  "$dist/kelvorn-lv2_${deb_version}_$arch.deb" "$dist/kelvorn-vst3_${deb_version}_$arch.deb" \
  "$dist/kelvorn-clap_${deb_version}_$arch.deb" || fail "the packages do not install over the older ones"
for p in kelvorn kelvorn-vst kelvorn-lv2 kelvorn-vst3 kelvorn-clap; do
  v=$(dpkg-query -W -f='${Version} ${Status}' "$p")
  [ "$v" == "$deb_version install ok installed" ] || fail "$p after the upgrade: $v"
done
[ ! -e /usr/lib/vst/Kelvorn.so ] || fail "the upgrade left the older /usr/lib/vst/Kelvorn.so"
echo "  1.1.99-1 -> $deb_version: upgraded"

echo "== Release: the installed packages"
[[ "$(/usr/bin/kelvorn --version)" == "kelvorn $version "* ]] || fail "kelvorn --version: $(/usr/bin/kelvorn --version)"
plugins=$(LV2_PATH=/usr/lib/lv2 lv2ls)
grep -qx 'urn:qov-technologies:kelvorn' <<<"$plugins" && echo "  lv2ls lists urn:qov-technologies:kelvorn" ||
  fail "lv2ls does not list urn:qov-technologies:kelvorn"
modules=$(unset VST_PATH; HOME="$work" /usr/bin/kelvorn list)
[[ "$(grep -A1 -x '/usr/lib/vst/kelvorn/Kelvorn.so' <<<"$modules")" == *"QOV - Kelvorn"* ]] &&
  echo "  kelvorn list finds /usr/lib/vst/kelvorn/Kelvorn.so" || fail "kelvorn list does not find /usr/lib/vst/kelvorn/Kelvorn.so"
# Minimal images keep manual pages out (a path-exclude in /etc/dpkg/dpkg.cfg.d/).
excluded=$(grep -ls '^path-exclude=/usr/share/man' /etc/dpkg/dpkg.cfg.d/* 2>/dev/null || true)
if [ -n "$excluded" ]; then
  echo "  dpkg leaves manual pages out here ($excluded): checking the package holds the page instead"
  grep -q './usr/share/man/man1/kelvorn.1.gz$' <<<"$(dpkg-deb -c "$dist/kelvorn_${deb_version}_$arch.deb")" ||
    fail "the kelvorn package holds no manual page"
else
  page=$(man -w kelvorn 2>&1) && [ "$page" == /usr/share/man/man1/kelvorn.1.gz ] && echo "  man -w kelvorn: $page" ||
    fail "man -w kelvorn: $page"
fi

echo "== Release: renders against the build tree ($tree)"
wav=(python3 "$root/hosttests/wavtool.py")
# The program names, as the build writes them from the effect's tables.
source "$tree/kelvorn-table.sh"
"${wav[@]}" input "$work/input.wav" 60000
# same TAG FILE REFERENCE: the two renders hold the same samples, bit for bit.
same() {
  local report
  report=$("${wav[@]}" compare "$2" "$3" 2>&1)
  if [ "$(sed -n 's/^differing-samples \([0-9]*\).*/\1/p' <<<"$report")" == 0 ] &&
     [ "$(sed -n 's/^frames \([0-9]*\) \([0-9]*\)$/\1/p' <<<"$report")" -gt 0 ]; then
    echo "  $1: bit-identical to the build tree's render"
  else
    fail "$1 differs from the build tree's render:"; sed 's/^/    /' <<<"$report"
  fi
}
for program in 1 2; do
  r=(render "$work/input.wav" --program "$program" --block 512 --tail 0 --format wavfloat -q)
  "$tree/kelvorn" "${r[@]:0:2}" "$work/tree-$program.wav" "${r[@]:2}" --plugin "$tree/Kelvorn.so"
  # The installed kelvorn finds the installed module by itself.
  /usr/bin/kelvorn "${r[@]:0:2}" "$work/deb-vst-$program.wav" "${r[@]:2}"
  same "program $program, installed kelvorn and VST module" "$work/deb-vst-$program.wav" "$work/tree-$program.wav"
  "$work/$linux/bin/kelvorn" "${r[@]:0:2}" "$work/tar-vst-$program.wav" "${r[@]:2}"
  same "program $program, the archive's kelvorn and VST module" "$work/tar-vst-$program.wav" "$work/tree-$program.wav"
  name=${kProgramNames[$program]}
  for where in deb:/usr/lib/lv2 tar:"$work/$linux/lib/lv2"; do
    out="$work/${where%%:*}-lv2-$program.wav"
    LV2_PATH="${where#*:}" lv2file --ignore-clipping -b 512 -P "$name" -i "$work/input.wav" -o "$out" \
      urn:qov-technologies:kelvorn >"$work/lv2file.log" 2>&1 || { tail -n 5 "$work/lv2file.log"; fail "lv2file in ${where#*:}"; continue; }
    same "program $program, lv2file and the LV2 plug-in in ${where#*:}" "$out" "$work/tree-$program.wav"
  done
done

# The installed VST3 and CLAP plug-ins and the archive's: every fixed render
# the build tree's VST 2.4 module's, bit for bit.
"$tree/tests/render/render_checksums" "$tree/Kelvorn.so" >"$work/tree-checksums"
same_checksums() {
  if "$1" "$2" | cmp -s - "$work/tree-checksums"; then echo "  $2: $(wc -l <"$work/tree-checksums") renders bit-identical to the build tree's";
  else fail "$2 renders differently from the build tree's VST 2.4 module"; fi
}
same_checksums "$tree/tests/vst3/vst3_render_checksums" /usr/lib/vst3/Kelvorn.vst3/Contents/x86_64-linux/Kelvorn.so
same_checksums "$tree/tests/render/clap_render_checksums" /usr/lib/clap/Kelvorn.clap
same_checksums "$tree/tests/vst3/vst3_render_checksums" "$work/$linux/lib/vst3/Kelvorn.vst3/Contents/x86_64-linux/Kelvorn.so"
same_checksums "$tree/tests/render/clap_render_checksums" "$work/$linux/lib/clap/Kelvorn.clap"

echo "== Release: purge"
dpkg -L kelvorn kelvorn-vst kelvorn-lv2 kelvorn-vst3 kelvorn-clap | sort -u >"$work/files"
DEBIAN_FRONTEND=noninteractive $sudo apt-get -o DPkg::Lock::Timeout=600 purge -y -qq kelvorn kelvorn-vst kelvorn-lv2 kelvorn-vst3 kelvorn-clap >"$work/apt.log" 2>&1 ||
  { tail -n 20 "$work/apt.log"; fail "apt-get purge"; }
left=0
while read -r f; do
  [ "$f" != /. ] || continue
  [ -e "$f" ] || [ -L "$f" ] || continue
  # A folder other packages share (/usr/bin, /usr/lib/vst...) stays.
  if [ -d "$f" ] && [ ! -L "$f" ] && dpkg -S "$f" >/dev/null 2>&1; then continue; fi
  fail "left after purge: $f"; left=$((left + 1))
done <"$work/files"
dangling=$(find /usr/bin /usr/lib/vst /usr/lib/vst3 /usr/lib/clap /usr/lib/lv2 /usr/share/man/man1 /usr/share/doc -maxdepth 2 -xtype l 2>/dev/null |
  grep -i kelvorn || true)
[ -z "$dangling" ] || fail "dangling links after purge: $dangling"
[ "$left" -eq 0 ] && echo "  purged: none of the $(grep -c . "$work/files") paths is left but folders other packages own"

finish
