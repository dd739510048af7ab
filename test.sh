#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test. The exit status is ctest's.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/deps.sh
ombrel_install_deps
ombrel_build
cd build
ctest --output-on-failure -j "$(nproc 2>/dev/null || echo 2)"
