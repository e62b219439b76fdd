#!/usr/bin/env bash
# Runs every benchmark: the core benchmarks (Google Benchmark) and whole lexivo-cli processes over
# 20 dictionaries of 50000 headwords (hyperfine). Usage: bench/run.sh [BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
cmake --build "$build" --target core_bench bench_makefolder lexivo-cli
"$build/bench/core_bench" --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
# The window's benchmark, in builds with the window (-DLEXIVO_BUILD_GUI=ON, the default).
if cmake --build "$build" --target gui_bench >/dev/null 2>&1; then
    "$build/bench/gui_bench" --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
fi
folder=$(mktemp -d)
trap 'rm -rf "$folder"' EXIT
"$build/bench/bench_makefolder" "$folder" 20 50000
cli="$build/prog/lexivo-cli --folder $folder"
# Queries: 啊 is the most common character of the generated headwords, 的 a middling one, and
# nine characters match nothing (no headword is that long); -i: a search with no hit exits 1.
none=啊啊啊啊啊啊啊啊啊
hyperfine -N -i --warmup 3 --runs 30 --export-markdown "$build/bench/cli.md" \
    "$cli search --mode normal 的" "$cli search --mode normal $none" \
    "$cli search --mode exact 的" "$cli search --mode exact $none" \
    "$cli search --mode include 的" "$cli search --mode include 啊" "$cli search --mode include $none" \
    "$cli list"
# The cost of a search process beyond that of any process over the same folder: a search with no
# hit (every headword and title offset read and checked, nothing printed) against `list` (every
# dictionary opened, nothing read). Goal: within 1.3 times.
hyperfine -N -i --warmup 5 --runs 60 --export-markdown "$build/bench/search-vs-list.md" \
    "$cli list" "$cli search --mode normal $none"
