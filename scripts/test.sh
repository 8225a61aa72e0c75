#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
jobs=$(nproc)

bash scripts/setup.sh

cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j"$jobs"

# The library once more under AddressSanitizer and UndefinedBehaviorSanitizer, so
# damaged-archive tests catch over-reads instead of passing by luck.
cmake -S . -B build-sanitize -DCMAKE_BUILD_TYPE=Debug -DTESSARINE_SANITIZE=ON \
  -DTESSARINE_BUILD_DESKTOP=OFF -DTESSARINE_BUILD_BENCH=OFF
cmake --build build-sanitize -j"$jobs"
(cd build-sanitize && ctest --output-on-failure -j"$jobs")

(cd build && ctest --output-on-failure -j"$jobs")
