#!/bin/sh
# SPDX-License-Identifier: ISC
# Fails unless the VST3 binary's dynamic symbol table defines exactly the
# factory and the module's load and unload calls.
set -eu
defined=$(nm -D --defined-only "$1" | awk '{print $3}' | sort | tr '\n' ' ')
expected="GetPluginFactory ModuleEntry ModuleExit "
if [ "$defined" != "$expected" ]; then
  echo "exports: '$defined' (expected '$expected')"
  exit 1
fi
echo "exports: $defined"
