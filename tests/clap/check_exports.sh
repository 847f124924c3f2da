#!/bin/sh
# SPDX-License-Identifier: ISC
# Fails unless the CLAP binary's dynamic symbol table defines exactly clap_entry.
set -eu
defined=$(nm -D --defined-only "$1" | awk '{print $3}' | tr '\n' ' ')
if [ "$defined" != "clap_entry " ]; then
  echo "exports: '$defined' (expected 'clap_entry ')"
  exit 1
fi
echo "exports: $defined"
