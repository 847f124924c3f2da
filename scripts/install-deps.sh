#!/usr/bin/env bash
# SPDX-License-Identifier: ISC
# Installs the Debian packages that building and testing need, skipping
# those already present. Needs root (or sudo) on a Debian 12 machine.
set -euo pipefail

packages=(
  build-essential cmake pkg-config
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  libsndfile1-dev libcli11-dev nlohmann-json3-dev
  lv2-dev lilv-utils sordi serdi lv2file
  dpf-source          # the travesty headers the VST3 plug-in is built on
  lsp-plugins-vst
  g++-multilib qemu-user
  binutils
  clang libclang-rt-14-dev llvm
  mingw-w64 wine64    # the Windows cross build and its tests (never wine32: it breaks wine64 here)
  pybind11-dev python3-dev python3-numpy                     # the Python module
  python3-pytest python3-distributed python3-soundfile dh-python  # its tests, benchmarks and package
)
packages+=("$@")

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
echo "Installing: ${missing[*]}"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
