#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test. The exit status is ctest's.
#   ./test.sh             Release build in ./build, every test
#   ./test.sh --sanitize  also the address/undefined-behaviour build (./build-asan, all but the
#                         long exercisers and the end-to-end runs) and the thread-sanitizer
#                         build of the scaling thread's tests (./build-tsan)
#   ./test.sh --clang     also the Release build with clang (./build-clang, installed when
#                         missing) and every test again there
set -euo pipefail
cd "$(dirname "$0")"
source scripts/deps.sh
ombrel_install_deps
ombrel_build
jobs=$(nproc 2>/dev/null || echo 2)
status=0
(cd build && ctest --output-on-failure -j "$jobs") || status=$?

if [ "${1:-}" = "--sanitize" ]; then
  cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DSANITIZE=address,undefined \
        -DBUILD_BENCH=OFF >/dev/null
  cmake --build build-asan -j "$jobs"
  # Leaks that system libraries keep for the process's life are not ours to report.
  lsan="suppressions=$PWD/tests/sanitizer/lsan.supp"
  (cd build-asan && LSAN_OPTIONS="$lsan" ctest --output-on-failure -j "$jobs" -LE 'conformance|e2e') || status=$?
  cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DSANITIZE=thread \
        -DBUILD_BENCH=OFF >/dev/null
  cmake --build build-tsan -j "$jobs" --target video_logic_test
  build-tsan/tests/frontend/video_logic_test || status=$?
fi
if [ "${1:-}" = "--clang" ]; then
  ombrel_install_packages "${OMBREL_CLANG_PACKAGES[@]}"
  ombrel_build_in build-clang -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++
  (cd build-clang && ctest --output-on-failure -j "$jobs") || status=$?
fi
exit "$status"
