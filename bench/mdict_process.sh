#!/usr/bin/env bash
# Whole lexivo-cli processes over the generated 300,000-entry .mdx of mdict_bench (entries 200 bytes
# to 200 KB, zlib) against the native 50,000-entry dictionary of the same benchmark: an exact and a
# normal search of each, and `list` over each folder (a process that opens the dictionary and
# reads nothing of its headwords). The MDict searches run over the key index kept in the cache
# folder (made by the first process, before the runs). Prints wall and CPU (user + sys) per
# process, with the run count and the load; the goal is an MDict search process that costs little
# more than `list` over the same folder.
# Usage: bench/mdict_process.sh [BUILD_DIR] [RUNS]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
runs=${2:-40}
cmake --build "$build" --target mdict_bench lexivo-cli >/dev/null
data=${LEXIVO_BENCH_DIR:-/tmp/lexivo-mdict-bench}
# The .mdx and the native folder are written once, by mdict_bench.
"$build/bench/mdict_bench" --benchmark_filter=BM_Search_Exact_Native50k --benchmark_min_time=0.01 >/dev/null 2>&1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export LEXIVO_CACHE_DIR="$work/cache"
mkdir -p "$work/mdict"
cli="$build/prog/lexivo-cli"
"$cli" --folder "$work/mdict" add-dict --name big "$data/big.mdx" >/dev/null 2>&1
mdict="$cli --folder $work/mdict"
native="$cli --folder $data/native"
# The 5000th headword of each, and its first character for the normal search.
mq=$($mdict browse 0 5001 5001 | cut -f3)
nq=$($native browse 0 5001 5001 | cut -f3)
$mdict search --mode exact "$mq" >/dev/null # the cache file, if the add did not leave it whole
echo "load: $(cut -d' ' -f1-3 /proc/loadavg), $(nproc) cores; $runs runs each"
hyperfine -N --warmup 3 --runs "$runs" --export-json "$work/runs.json" \
    -n "mdict search exact" "$mdict search --mode exact $mq" \
    -n "native 50k search exact" "$native search --mode exact $nq" \
    -n "mdict list" "$mdict list" \
    -n "native 50k list" "$native list" \
    -n "mdict search normal" "$mdict search --mode normal ${mq:0:1}" \
    -n "native 50k search normal" "$native search --mode normal ${nq:0:1}" >/dev/null
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"
python3 - "$work/runs.json" <<'EOF'
import json, sys
results = json.load(open(sys.argv[1]))["results"]
print(f"{'process':28} {'wall ms (mean ± sd)':>20} {'cpu ms (user+sys)':>18}")
for r in results:
    print(f"{r['command']:28} {r['mean'] * 1000:12.1f} ± {r['stddev'] * 1000:4.1f} "
          f"{(r['user'] + r['system']) * 1000:14.1f}")
EOF
