#!/usr/bin/env bash
# Installs what is missing, builds Tessarine and starts it with the sample comic.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

bash scripts/setup.sh
# A compiler cache keyed on paths inside the checkout, so a fresh clone rebuilds quickly.
# The desktop sources use a precompiled header, which the cache takes only when told to.
export CCACHE_BASEDIR="$root" CCACHE_NOHASHDIR=1 CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
cache_args=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo "${cache_args[@]}"
cmake --build build -j"$(nproc)" --target tessarine tessarine_sample_comic
exec build/desktop/tessarine "$root/build/sample/Tessarine Sample 001.cbz" "$@"
