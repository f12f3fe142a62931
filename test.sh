#!/usr/bin/env bash
# Installs what is missing, builds a Release build and a sanitizer build (AddressSanitizer and
# UndefinedBehaviorSanitizer, with the libFuzzer targets when clang is present), runs the whole
# suite in both, gives each fuzz target a short smoke run, and fails on any failure.
set -euo pipefail
cd "$(dirname "$0")"

./scripts/install-deps.sh

jobs=$(nproc)
export QT_QPA_PLATFORM=offscreen
export CTEST_OUTPUT_ON_FAILURE=1

echo "== Release build"
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build -j"$jobs"
(cd build && ctest -j"$jobs" --timeout 600)

echo "== Sanitizer build"
sanitizer_args=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DTALLOWIN_SANITIZE=ON -DTALLOWIN_BENCH=OFF)
fuzz=0
if command -v clang++ >/dev/null 2>&1; then
  sanitizer_args+=(-DCMAKE_CXX_COMPILER=clang++ -DTALLOWIN_FUZZ=ON)
  fuzz=1
fi
cmake -S . -B build-sanitize -G Ninja "${sanitizer_args[@]}" >/dev/null
cmake --build build-sanitize -j"$jobs"
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:strict_string_checks=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export LSAN_OPTIONS="suppressions=$PWD/scripts/lsan.supp:print_suppressions=0"
(cd build-sanitize && ctest -j"$jobs" --timeout 900)

if [ "$fuzz" -eq 1 ]; then
  echo "== Fuzz smoke runs"
  seconds="${TALLOWIN_FUZZ_SECONDS:-20}"
  for target in build-sanitize/fuzz/fuzz_*; do
    [ -x "$target" ] || continue
    name=$(basename "$target")
    corpus="build-sanitize/fuzz-corpus/$name"
    mkdir -p "$corpus"
    seeds="fuzz/seeds/${name#fuzz_}"
    seed_args=()
    [ -d "$seeds" ] && seed_args+=("$seeds")
    # The token dictionary of the format the target reads, where one fits.
    dict_args=()
    case "${name#fuzz_}" in
      parser | xref_reader | raw_analyser | security | document_load | incremental_update | \
      quick_open | document_quick_keys)
        dict_args=(-dict=fuzz/pdf.dict) ;;
      xmp_packet) dict_args=(-dict=fuzz/xmp.dict) ;;
      json_lines) dict_args=(-dict=fuzz/json.dict) ;;
    esac
    echo "-- $name (${seconds}s)"
    "$target" -max_total_time="$seconds" -rss_limit_mb=2048 -timeout=10 -print_final_stats=0 \
      "${dict_args[@]}" "$corpus" "${seed_args[@]}" 2>"build-sanitize/$name.log" || {
        tail -n 60 "build-sanitize/$name.log"; echo "FAILED: $name"; exit 1; }
  done
fi
echo "All builds and tests passed."
