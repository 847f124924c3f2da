#!/usr/bin/env bash
# SPDX-License-Identifier: ISC
# The host-compatibility stage: hosttests/run.sh MODULE KELVORN_CLI [WORKDIR]
# Runs every host check and fails when any field of any host is wrong.
# MODULE is the VST module in a build folder; the LV2 bundle (Kelvorn.lv2),
# the CLAP plug-in (Kelvorn.clap), the VST3 bundle (Kelvorn.vst3) and the table of the effect's facts
# (kelvorn-table.sh) are taken from the same folder.
set -uo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
module="$(realpath "$1")" cli="$(realpath -m "$2")"
work="${3:-$(mktemp -d)}"
mkdir -p "$work"
build="$(dirname "$module")"
bundle="$build/Kelvorn.lv2"
export KELVORN_TABLE="$build/kelvorn-table.sh"
start=$(date +%s)
failed=()
for step in "scan-ardour.sh $module $work/ardour" "scan-qtractor.sh $module $work/qtractor" \
            "scan-muse.sh $module $work/muse" "render-ardour.sh $module $cli $work/render" \
            "check-lv2.sh $bundle $module $cli $work/lv2" "render-ardour-lv2.sh $bundle $module $cli $work/render-lv2" \
            "scan-qtractor-clap.sh $build/Kelvorn.clap $work/qtractor-clap" \
            "render-ardour-vst3.sh $build/Kelvorn.vst3 $module $cli $work/render-vst3"; do
  read -r script args <<<"$step"
  # shellcheck disable=SC2086
  bash "$here/$script" $args || failed+=("${script%.sh}")
done
echo "== Host stage: $(( $(date +%s) - start )) s"
if [ ${#failed[@]} -gt 0 ]; then
  echo "Host checks failed: ${failed[*]} (logs, sessions and files in $work)"
  exit 1
fi
echo "All host checks passed."
