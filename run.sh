#!/usr/bin/env bash
# Installs what is missing, builds the program (not the tests: ./test.sh builds those), and
# runs it: ./run.sh [cartridge]
set -euo pipefail
# Cartridge paths are taken relative to where the script was called from.
args=()
for a in "$@"; do
  if [ -e "$a" ]; then args+=("$(realpath "$a")"); else args+=("$a"); fi
done
cd "$(dirname "$0")"
source scripts/deps.sh
ombrel_install_deps
ombrel_build_targets ombrel
exec build/frontend/ombrel ${args[@]+"${args[@]}"}
