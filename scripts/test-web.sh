#!/usr/bin/env bash
# SPDX-License-Identifier: ISC
# The web page's test stage: builds the page (build-web) and the native
# reference tool (in the native build folder, default build), then drives the
# page in headless Chromium: every program's render equal to the native bits,
# the controls' texts, bad files, progress.
#   bash scripts/test-web.sh [NATIVE_BUILD_DIR]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
native="${1:-build}"
bash scripts/install-deps.sh emscripten chromium chromium-driver python3-selenium sox
cmake -S . -B "$native" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$native" --target kelvorn_web_reference -j "$(nproc)"
emcmake cmake -S . -B build-web -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build-web -j "$(nproc)"
# (Debian's Selenium is a package of Debian's python3, which may not be the
# python3 on the PATH)
/usr/bin/python3 web/tests/test_page.py build-web/site "$native/web/kelvorn-web-reference"
