#!/usr/bin/env bash
# Installs what is missing, builds, and runs the emulator: ./run.sh [cartridge]
set -euo pipefail
# Cartridge paths are taken relative to where the script was called from.
args=()
for a in "$@"; do
  if [ -e "$a" ]; then args+=("$(realpath "$a")"); else args+=("$a"); fi
done
cd "$(dirname "$0")"
source scripts/deps.sh
ombrel_install_deps
ombrel_build
program=build/frontend/ombrel
if [ ! -x "$program" ]; then
  echo "The desktop program is not built yet: only the libraries and their tests exist so far."
  exit 1
fi
exec "$program" ${args[@]+"${args[@]}"}
