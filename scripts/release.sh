#!/usr/bin/env bash
# SPDX-License-Identifier: ISC
# Makes a release of the committed tree into dist/:
#   - the Debian packages kelvorn, kelvorn-vst, kelvorn-vst3, kelvorn-clap,
#     kelvorn-lv2, python3-kelvorn and their -dbgsym packages
#     (dpkg-buildpackage, checked with lintian --pedantic);
#   - kelvorn-VERSION-linux-x86_64.tar.gz: the packages' binaries (the same
#     bits): the VST3 bundle, the CLAP plug-in, the LV2 bundle, the VST 2.4
#     module, the command and its manual page, the programs as an .fxb bank,
#     README.md, LICENSE, NOTICES and INSTALL.txt;
#   - kelvorn-VERSION-windows-x64.zip: the VST3 bundle, Kelvorn.clap,
#     Kelvorn.dll, the .fxb bank, INSTALL.txt, LICENSE.txt and NOTICES.txt;
#   - kelvorn-VERSION-symbol-versions.md: the GLIBC_/GLIBCXX_/CXXABI_
#     versions each Linux binary needs;
#   - SHA256SUMS.
# Everything is built from `git archive HEAD` in a temporary folder, with
# SOURCE_DATE_EPOCH set to the last commit's time, so two runs on the same
# commit give the same bytes wherever and whenever they run.
#
#   bash scripts/release.sh [--keep]    (--keep: leave the work folder)
#
# Refuses, with one line, a tree with uncommitted changes and versions that
# disagree (CMakeLists.txt, debian/changelog, CHANGELOG.md).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
keep=0
[ "${1:-}" == --keep ] && keep=1

die() { echo "release: $*" >&2; exit 1; }

[ -z "$(git status --porcelain)" ] ||
  die "the working tree has uncommitted changes (git status --porcelain is not empty): commit or stash them first"

# The one release version, and the two places that must repeat it.
version=$(sed -n 's/^project(Kelvorn VERSION \([0-9][0-9.]*\).*/\1/p' CMakeLists.txt)
[ -n "$version" ] || die "no project(Kelvorn VERSION x.y.z ...) line in CMakeLists.txt"
deb_version=$(dpkg-parsechangelog -l debian/changelog -S Version)
notes_version=$(sed -n 's/^## \[\([0-9][^]]*\)\].*/\1/p' CHANGELOG.md | head -n 1)
[ "${deb_version%-*}" == "$version" ] && [ "$notes_version" == "$version" ] ||
  die "versions disagree: CMakeLists.txt says $version, debian/changelog ${deb_version}, CHANGELOG.md's newest release ${notes_version:-(none)}"

bash scripts/install-deps.sh debhelper lintian zip fakeroot

export SOURCE_DATE_EPOCH
SOURCE_DATE_EPOCH=$(git log -1 --format=%ct)
export TZ=UTC LC_ALL=C.UTF-8
umask 022
jobs=$(nproc)
commit=$(git rev-parse --short=12 HEAD)

work=$(mktemp -d "${TMPDIR:-/tmp}/kelvorn-release.XXXXXX")
# The unpacked tree is no checkout, whatever folder TMPDIR names.
export GIT_CEILING_DIRECTORIES="$work"
if [ "$keep" == 1 ]; then echo "work folder: $work"; else trap 'rm -rf "$work"' EXIT; fi
src="$work/kelvorn-$version"
git archive --format=tar --prefix="kelvorn-$version/" HEAD | tar -x -C "$work"

echo "== Release $version ($commit): Debian packages"
# dpkg-buildflags maps the source folder to "." in the debug information.
(cd "$src" && dpkg-buildpackage -us -uc -b -j"$jobs") >"$work/dpkg-buildpackage.log" 2>&1 ||
  { tail -n 30 "$work/dpkg-buildpackage.log"; die "dpkg-buildpackage failed (log above)"; }
changes="$work/kelvorn_${deb_version}_$(dpkg-architecture -qDEB_HOST_ARCH).changes"
echo "lintian --pedantic:"
lintian --pedantic --fail-on error,warning "$changes" | sed 's/^/  /' ||
  die "lintian reports errors or warnings (above)"

dist="$root/dist"
rm -rf "$dist"
mkdir -p "$dist"
cp "$work"/*.deb "$dist/"

# The packages' files, unpacked: the Linux archive ships these same bits.
unpacked="$work/unpacked"
for deb in "$work"/kelvorn_*.deb "$work"/kelvorn-vst_*.deb "$work"/kelvorn-vst3_*.deb "$work"/kelvorn-clap_*.deb \
  "$work"/kelvorn-lv2_*.deb; do
  dpkg-deb -x "$deb" "$unpacked"
done
vst="$unpacked/usr/lib/vst/kelvorn/Kelvorn.so"
"$unpacked/usr/bin/kelvorn" preset save-bank --plugin "$vst" "$work/Kelvorn.fxb" >/dev/null

echo "== Windows DLL"
# No link time stamp in the PE header; paths in the objects relative.
"$src/scripts/build-windows.sh" "$work/build-windows" -DKELVORN_BUILD_TESTS=OFF \
  -DCMAKE_CXX_FLAGS="-ffile-prefix-map=$work=." -DCMAKE_C_FLAGS="-ffile-prefix-map=$work=." \
  -DCMAKE_MODULE_LINKER_FLAGS=-Wl,--no-insert-timestamp -DCMAKE_SHARED_LINKER_FLAGS=-Wl,--no-insert-timestamp \
  -DCMAKE_EXE_LINKER_FLAGS=-Wl,--no-insert-timestamp >"$work/build-windows.log" 2>&1 ||
  { tail -n 30 "$work/build-windows.log"; die "the Windows build failed (log above)"; }
dll="$work/Kelvorn.dll"
x86_64-w64-mingw32-strip --strip-unneeded -o "$dll" "$work/build-windows/Kelvorn.dll"
winVst3="$work/windows-vst3/Kelvorn.vst3/Contents/x86_64-win"
mkdir -p "$winVst3"
x86_64-w64-mingw32-strip --strip-unneeded -o "$winVst3/Kelvorn.vst3" \
  "$work/build-windows/Kelvorn.vst3/Contents/x86_64-win/Kelvorn.vst3"
x86_64-w64-mingw32-strip --strip-unneeded -o "$work/Kelvorn.clap" "$work/build-windows/Kelvorn.clap"

echo "== Archives"
stage="$work/stage"
linux="kelvorn-$version-linux-x86_64"
windows="kelvorn-$version-windows-x64"
mkdir -p "$stage/$linux/bin" "$stage/$linux/lib/vst" "$stage/$linux/lib/vst3" "$stage/$linux/lib/clap" \
  "$stage/$linux/lib/lv2" "$stage/$linux/share/man/man1" "$stage/$windows"
cp "$unpacked/usr/bin/kelvorn" "$stage/$linux/bin/"
cp -r "$unpacked/usr/lib/vst/kelvorn" "$stage/$linux/lib/vst/"
cp -r "$unpacked/usr/lib/vst3/Kelvorn.vst3" "$stage/$linux/lib/vst3/"
cp "$unpacked/usr/lib/clap/Kelvorn.clap" "$stage/$linux/lib/clap/"
cp -r "$unpacked/usr/lib/lv2/Kelvorn.lv2" "$stage/$linux/lib/lv2/"
cp "$src/docs/man/kelvorn.1" "$stage/$linux/share/man/man1/"
cp "$src/README.md" "$src/LICENSE" "$src/NOTICES" "$work/Kelvorn.fxb" "$stage/$linux/"
cat >"$stage/$linux/INSTALL.txt" <<EOF
Kelvorn $version for 64-bit Linux (x86_64)

What is here
  lib/vst3/Kelvorn.vst3/       the VST3 plug-in (a bundle: copy the whole folder)
  lib/clap/Kelvorn.clap        the CLAP plug-in
  lib/lv2/Kelvorn.lv2/         the LV2 plug-in (URI urn:qov-technologies:kelvorn)
  lib/vst/kelvorn/Kelvorn.so   the VST 2.4 plug-in
  bin/kelvorn                  the command that renders audio files through it
  share/man/man1/kelvorn.1     its manual page (man share/man/man1/kelvorn.1)
  Kelvorn.fxb                  the five programs as a VST bank
It needs glibc 2.34 or newer and libsndfile (for bin/kelvorn); the table in
kelvorn-$version-symbol-versions.md, beside this archive, lists what each
file needs.

For yourself
  mkdir -p ~/.vst3 ~/.clap ~/.lv2 ~/.vst
  cp -r lib/vst3/Kelvorn.vst3 ~/.vst3/
  cp lib/clap/Kelvorn.clap ~/.clap/
  cp -r lib/lv2/Kelvorn.lv2 ~/.lv2/
  cp -r lib/vst/kelvorn ~/.vst/
and let your host rescan. bin/kelvorn runs from this folder as it is.

For everyone on the machine (as root)
  cp -r bin lib share /usr/local/
VST3 and LV2 hosts look in /usr/local/lib/vst3 and /usr/local/lib/lv2 by
themselves; CLAP hosts look in /usr/lib/clap, so put Kelvorn.clap there (or
name /usr/local/lib/clap in CLAP_PATH); VST 2.4 hosts need /usr/local/lib/vst
on their plug-in path.

On Debian and Ubuntu, the packages kelvorn, kelvorn-vst, kelvorn-vst3,
kelvorn-clap and kelvorn-lv2 are the better way: apt installs, upgrades and
removes them.
EOF
cp "$dll" "$work/Kelvorn.clap" "$work/Kelvorn.fxb" "$stage/$windows/"
cp -r "$work/windows-vst3/Kelvorn.vst3" "$stage/$windows/"
cp "$src/LICENSE" "$stage/$windows/LICENSE.txt"
# the notices of what the DLL carries compiled in, with Windows' line ends
sed 's/$/\r/' "$src/NOTICES" >"$stage/$windows/NOTICES.txt"
# Windows' own editors want CRLF line ends.
sed 's/$/\r/' >"$stage/$windows/INSTALL.txt" <<EOF
Kelvorn $version for 64-bit Windows

The plug-ins need nothing else. Copy
  the folder Kelvorn.vst3 (the VST3 plug-in) into
      C:\\Program Files\\Common Files\\VST3
  Kelvorn.clap (the CLAP plug-in) into
      C:\\Program Files\\Common Files\\CLAP
  Kelvorn.dll (the VST 2.4 plug-in) into the folder your host scans for
  VST 2.4 plug-ins, usually
      C:\\Program Files\\VSTPlugins   or   C:\\Program Files\\Common Files\\VST2
and let the host rescan. There is no 32-bit version.

Kelvorn.fxb holds the five programs as a VST bank, for hosts that load banks.
EOF

# Fixed modes, owners and times; names sorted.
find "$stage" -type d -exec chmod 0755 {} +
find "$stage" -type f -exec chmod 0644 {} +
chmod 0755 "$stage/$linux/bin/kelvorn" "$stage/$linux/lib/vst/kelvorn/Kelvorn.so" \
  "$stage/$linux/lib/lv2/Kelvorn.lv2/Kelvorn.so" "$stage/$linux/lib/vst3/Kelvorn.vst3/Contents/x86_64-linux/Kelvorn.so" \
  "$stage/$linux/lib/clap/Kelvorn.clap"
find "$stage" -exec touch -h -d "@$SOURCE_DATE_EPOCH" {} +
tar -C "$stage" --sort=name --format=gnu --owner=0 --group=0 --numeric-owner \
  --mtime="@$SOURCE_DATE_EPOCH" -cf - "$linux" | gzip -9n >"$dist/$linux.tar.gz"
(cd "$stage" && find "$windows" -type f | sort | zip -X -D -q -9 -@ "$dist/$windows.zip")

# What each Linux binary needs of the C and C++ runtimes.
{
  echo "# Kelvorn $version: symbol versions the Linux binaries need"
  echo
  (cd "$stage/$linux" && bash "$src/scripts/symbol-versions.sh" bin/kelvorn lib/vst/kelvorn/Kelvorn.so \
    lib/lv2/Kelvorn.lv2/Kelvorn.so lib/vst3/Kelvorn.vst3/Contents/x86_64-linux/Kelvorn.so lib/clap/Kelvorn.clap)
} >"$dist/kelvorn-$version-symbol-versions.md"

(cd "$dist" && sha256sum -- * >SHA256SUMS)
echo "== dist/ ($commit)"
(cd "$dist" && ls -l | sed -n '2,$p' | awk '{ printf "  %10d  %s\n", $5, $9 }')
