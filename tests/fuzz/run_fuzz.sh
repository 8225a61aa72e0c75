#!/usr/bin/env bash
# Builds the fuzz targets in build-fuzz (clang, libFuzzer, ASan, UBSan) and runs each
# over fresh seeds for SECONDS seconds (default 25). Findings are left as crash-*,
# leak-* or timeout-* files in the working folder and fail the run.
# Usage: tests/fuzz/run_fuzz.sh [SECONDS] [TARGET...]
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
seconds=${1:-25}
shift || true
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(ZipComicFuzz RarComicFuzz SettingsRoundTripFuzz NameHelpersFuzz)

if ! command -v clang++ >/dev/null; then
  echo "run_fuzz.sh: clang++ is missing; run scripts/setup.sh" >&2
  exit 1
fi
cmake -S "$root" -B "$root/build-fuzz" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
  -DTESSARINE_FUZZ=ON >/dev/null
cmake --build "$root/build-fuzz" -j"$(nproc)" --target "${targets[@]}"

work="$root/build-fuzz/fuzz-run"
rm -rf "$work"
mkdir -p "$work"
bash "$root/tests/fuzz/make_seeds.sh" "$work/seeds"
# Saving settings syncs the file; a memory file system keeps that cheap.
scratch=$(mktemp -d "${FUZZ_SCRATCH:-/dev/shm}/tessarine-fuzz.XXXXXX" 2>/dev/null || mktemp -d)
trap 'rm -rf "$scratch"' EXIT

for target in "${targets[@]}"; do
  case $target in
    ZipComicFuzz) seeds=zip; extra=() ;;
    # The shared RAR fixtures are read as seeds too, never copied.
    RarComicFuzz) seeds=rar; extra=("$root/../shared/fixtures/rar") ;;
    SettingsRoundTripFuzz) seeds=settings; extra=() ;;
    NameHelpersFuzz) seeds=names; extra=() ;;
    *) echo "unknown target $target" >&2; exit 1 ;;
  esac
  options=(-max_total_time="$seconds" -rss_limit_mb=2048 -timeout=30 -print_final_stats=1 -artifact_prefix="$work/$target-")
  [ "$target" = SettingsRoundTripFuzz ] && options+=(-dict="$root/tests/fuzz/settings.dict")
  mkdir -p "$work/corpus-$target"
  existing=()
  for folder in "${extra[@]}"; do [ -d "$folder" ] && existing+=("$folder"); done
  echo "== $target for ${seconds}s"
  if ! TMPDIR=$scratch "$root/build-fuzz/tests/fuzz/$target" "${options[@]}" "$work/corpus-$target" \
      "$work/seeds/$seeds" "${existing[@]}" >"$work/$target.log" 2>&1; then
    tail -n 60 "$work/$target.log"
    echo "$target found a fault; the input is in $work" >&2
    exit 1
  fi
  grep -E '^stat::number_of_executed_units|^#[0-9]+ +DONE' "$work/$target.log" || true
done
