#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the fuzz targets with clang in a build folder of their own and runs them.
#   run-fuzz.sh build SOURCE_DIR BUILD_DIR            configure and build every fuzz target
#   run-fuzz.sh run SOURCE_DIR BUILD_DIR TARGET SECS  replay TARGET's corpus and regressions, then
#                                                     fuzz it for SECS seconds on a copy of its corpus
# Exits 77 (skipped) when clang or its fuzzer runtime is missing, 1 on a finding, whose input is
# left in BUILD_DIR/findings/TARGET/ (keep it in fuzz/regressions/TARGET/ once it is fixed).
set -euo pipefail

command=$1 source_dir=$2 build_dir=$3
cxx=${LEXIVO_FUZZ_CXX:-$(command -v clang++-14 || command -v clang++ || true)}

skip() {
    echo "SKIPPED: $*" >&2
    exit 77
}

case "$command" in
build)
    [ -n "$cxx" ] || skip "no clang++ (install clang-14 and libclang-rt-14-dev)"
    # libFuzzer comes with the compiler runtime: try a one-line target first.
    probe=$(mktemp -d)
    trap 'rm -rf "$probe"' EXIT
    echo 'extern "C" int LLVMFuzzerTestOneInput(const unsigned char *, unsigned long) { return 0; }' >"$probe/p.cpp"
    "$cxx" -fsanitize=fuzzer,address,undefined "$probe/p.cpp" -o "$probe/p" 2>"$probe/log" ||
        skip "$cxx cannot build a libFuzzer target (install libclang-rt-14-dev): $(head -c 300 "$probe/log")"
    cmake -S "$source_dir" -B "$build_dir" -G Ninja -DCMAKE_CXX_COMPILER="$cxx" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DLEXIVO_BUILD_FUZZ=ON -DLEXIVO_BUILD_GUI=OFF -DLEXIVO_BUILD_BENCH=OFF -DBUILD_TESTING=OFF >/dev/null
    cmake --build "$build_dir" --target fuzz_targets
    ;;
run)
    target=$4 seconds=$5
    binary=$build_dir/fuzz/fuzz_$target
    [ -x "$binary" ] || skip "fuzz_$target is not built (see the fuzz build's output)"
    work=$build_dir/work/$target findings=$build_dir/findings/$target
    rm -rf "$work"
    mkdir -p "$work" "$findings"
    corpora=("$work" "$source_dir/fuzz/corpus/$target")
    [ -d "$source_dir/fuzz/regressions/$target" ] && corpora+=("$source_dir/fuzz/regressions/$target")
    options=(-max_total_time="$seconds" -timeout=20 -rss_limit_mb=2560 -print_final_stats=1
             -entropic_scale_per_exec_time=1 -artifact_prefix="$findings/")
    [ -f "$source_dir/fuzz/$target.dict" ] && options+=(-dict="$source_dir/fuzz/$target.dict")
    # Every input of the corpora (past findings included) runs first; then the fuzzing.
    if ! "$binary" "${options[@]}" "${corpora[@]}" >"$work.log" 2>&1; then
        grep -E 'check failed|ERROR|runtime error|SUMMARY|artifact|Test unit' "$work.log" | head -40 >&2
        echo "fuzz_$target found a fault; full output: $work.log" >&2
        exit 1
    fi
    grep -E '^#[0-9]+[[:space:]]+(INITED|DONE)|^stat::' "$work.log"
    ;;
*)
    echo "usage: $0 build SOURCE_DIR BUILD_DIR | run SOURCE_DIR BUILD_DIR TARGET SECONDS" >&2
    exit 2
    ;;
esac
