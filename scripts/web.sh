#!/usr/bin/env bash
# SPDX-License-Identifier: ISC
# Builds the web page (the effect compiled to WebAssembly, with the page's
# static files, in build-web/site) and serves it on this machine:
#   bash scripts/web.sh [PORT]      (default 8000)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
port="${1:-8000}"
bash scripts/install-deps.sh emscripten
emcmake cmake -S . -B build-web -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build-web -j "$(nproc)"
echo
echo "Kelvorn in the browser: http://localhost:$port/"
echo "(the files to publish are in $root/build-web/site; Ctrl+C stops the server)"
exec /usr/bin/python3 -m http.server "$port" --bind 127.0.0.1 --directory build-web/site
