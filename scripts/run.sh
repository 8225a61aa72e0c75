#!/usr/bin/env bash
# Installs what is missing, builds Tessarine and starts it with the sample comic.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

bash scripts/setup.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j"$(nproc)" --target tessarine tessarine_sample_comic
exec build/desktop/tessarine "$root/build/sample/Tessarine Sample 001.cbz" "$@"
