#!/bin/sh
# SPDX-License-Identifier: ISC
# Fails unless the LV2 binary's dynamic symbol table defines exactly lv2_descriptor.
set -eu
defined=$(nm -D --defined-only "$1" | awk '{print $3}' | tr '\n' ' ')
if [ "$defined" != "lv2_descriptor " ]; then
  echo "exports: '$defined' (expected 'lv2_descriptor ')"
  exit 1
fi
echo "exports: $defined"
