#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
jobs=$(nproc)

bash scripts/setup.sh
# A compiler cache keyed on paths inside the checkout, so a fresh clone rebuilds quickly.
# The desktop sources use a precompiled header, which the cache takes only when told to.
export CCACHE_BASEDIR="$root" CCACHE_NOHASHDIR=1 CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
cache_args=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)

cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo "${cache_args[@]}"
cmake --build build -j"$jobs"

# The library once more under AddressSanitizer and UndefinedBehaviorSanitizer, so
# damaged-archive tests catch over-reads instead of passing by luck.
cmake -S . -B build-sanitize -DCMAKE_BUILD_TYPE=Debug -DTESSARINE_SANITIZE=ON "${cache_args[@]}" \
  -DTESSARINE_BUILD_DESKTOP=OFF -DTESSARINE_BUILD_BENCH=OFF
cmake --build build-sanitize -j"$jobs"
(cd build-sanitize && ctest --output-on-failure -j"$jobs")

# The background page readers under AddressSanitizer and LeakSanitizer: browsers
# destroyed, and the program quit, while their readers still decode.
# The page loader and the view on it likewise: comics closed while their pages decode.
# The decode helper every reader uses, on pictures of every format and size.
# Only the test programs that exercise them are built here.
reader_tests="PageBrowserViewTest PageLoaderTest ComicViewTest ScaledImageDecoderTest"
cmake -S . -B build-sanitize-desktop -DCMAKE_BUILD_TYPE=Debug -DTESSARINE_SANITIZE=ON "${cache_args[@]}" \
  -DTESSARINE_BUILD_BENCH=OFF
cmake --build build-sanitize-desktop -j"$jobs" --target $reader_tests
(cd build-sanitize-desktop && ctest --output-on-failure -j"$jobs" \
  -R '^(PageBrowserViewTest|PageLoaderTest|ComicViewTest|ScaledImageDecoderTest)\.')

# A test that fails once under the load of a shared machine gets one more run; a second
# failure fails the run. The output keeps the first failure for whoever looks into it.
(cd build && ctest --output-on-failure -j"$jobs" --repeat until-pass:2)

# A short fuzzing pass over the seeds (about 25 s per target), so a regression in
# the archive readers or the settings file shows up here.
bash tests/fuzz/run_fuzz.sh 25
