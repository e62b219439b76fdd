#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Splitting: lexivo beside jieba on the same texts, and the cost of a first split in a process.

    bench/split_compare.py [--build build] [--folder build/prog] [--runs 9] [--processes 30]
                           [--before OLD_CLI]

The texts are the first 100,000 characters of the explanations of two bundled dictionaries, as
`lexivo-cli export` gives them (explanations one after another, a line break between): 歇后语
(modern colloquial prose) and 古诗文选 (poems). Needs the bundled data (`cmake --build build
--target lexivo_data`), `split_bench` and Debian's python3-jieba (run with /usr/bin/python3).

1. Per call: jieba's `cut(text, HMM=False)` (its dictionary loaded before) against one
   `DictionaryShelf::Split` of the whole text (split_bench `SplitFile/*`, the word tree read
   before); medians of --runs calls each, CPU time (user + system) and wall time.
2. First split of a process: `lexivo-cli split` of a short sentence against `lexivo-cli list`
   over the same folder, run in turn --processes times each with the word tree already in the
   cache folder; medians of each process's CPU time and peak resident memory (wait4).
3. With --before, the pieces another lexivo-cli (an older build) gives for both texts are compared
   with this build's: the split must not change.
The load average is printed beside the figures: the machine is shared.
"""
import argparse
import json
import os
import pathlib
import statistics
import subprocess
import sys
import tempfile
import time

ROOT = pathlib.Path(__file__).resolve().parent.parent
TEXTS = (("prose", "歇后语"), ("poetry", "古诗文选"))
LENGTH = 100_000
SENTENCE = "国家统计局今天发布数据显示，今年前三季度国内生产总值同比增长百分之五，经济运行总体平稳。"


def cli_env() -> dict:
    return dict(os.environ, LANG="C.UTF-8", LC_ALL="C.UTF-8")


def make_texts(cli: str, folder: str, out: pathlib.Path) -> dict[str, pathlib.Path]:
    slots = {}
    for line in subprocess.run([cli, "--folder", folder, "list"], check=True, capture_output=True, text=True,
                               env=cli_env()).stdout.splitlines():
        slot, _, _, _, name = line.split("\t", 4)
        slots[name] = slot
    paths = {}
    for stem, name in TEXTS:
        if name not in slots:
            sys.exit(f"no dictionary {name} in {folder}: build the bundled data first")
        export = out / f"{stem}.export"
        subprocess.run([cli, "--folder", folder, "export", "--encoding", "utf-8", slots[name], str(export)],
                       check=True, capture_output=True, env=cli_env())
        blocks = export.read_text(encoding="utf-8").split("<#BLOCK>")[1:]
        text = "\n".join(block.partition("<#NR>")[2].replace("\r\n", "\n").strip() for block in blocks)
        paths[stem] = out / f"{stem}.txt"
        paths[stem].write_text(text[:LENGTH], encoding="utf-8")
    return paths


def jieba_per_call(paths: dict[str, pathlib.Path], runs: int) -> dict[str, tuple[float, float, int]]:
    import logging

    import jieba
    jieba.setLogLevel(logging.WARNING)
    jieba.initialize()
    found = {}
    for stem, path in paths.items():
        text = path.read_text(encoding="utf-8")
        list(jieba.cut(text, HMM=False))
        cpu, wall = [], []
        for _ in range(runs):
            c, w = time.process_time(), time.perf_counter()
            words = list(jieba.cut(text, HMM=False))
            cpu.append(time.process_time() - c)
            wall.append(time.perf_counter() - w)
        found[stem] = (statistics.median(cpu) * 1000, statistics.median(wall) * 1000, len(words))
    return found


def lexivo_per_call(bench: str, folder: str, paths: dict[str, pathlib.Path], runs: int) -> dict[str, tuple]:
    env = dict(os.environ, LEXIVO_BENCH_FOLDER=folder, LEXIVO_SPLIT_TEXTS=":".join(map(str, paths.values())))
    out = subprocess.run([bench, "--benchmark_filter=SplitFile", f"--benchmark_repetitions={runs}",
                          "--benchmark_min_time=0", "--benchmark_format=json"],
                         check=True, capture_output=True, text=True, env=env).stdout
    found = {}
    for stem in paths:
        rows = [b for b in json.loads(out)["benchmarks"]
                if b["name"].startswith(f"SplitFile/{stem}") and b.get("run_type") == "iteration"]
        found[stem] = (statistics.median(b["cpu_time"] for b in rows), statistics.median(b["real_time"] for b in rows),
                       int(rows[0]["pieces"]))
    return found


def process_cost(command: list[str]) -> tuple[float, int]:
    """CPU milliseconds and peak resident KiB of one process. GNU time starts it and reports its
    peak: a child forked from this script would count this script's memory (the peak survives
    exec). The CPU time is that of time and its child, as wait4 reports it (time's own is small)."""
    with tempfile.NamedTemporaryFile("r") as report:
        process = subprocess.Popen(["/usr/bin/time", "-f", "%M", "-o", report.name, *command],
                                   stdout=subprocess.DEVNULL, env=cli_env())
        _, status, usage = os.wait4(process.pid, 0)
        if status != 0:
            sys.exit(f"{command} failed")
        return (usage.ru_utime + usage.ru_stime) * 1000, int(report.read().split()[-1])


def first_split(cli: str, folder: str, processes: int) -> dict[str, tuple[float, float]]:
    commands = {"split": [cli, "--folder", folder, "split", SENTENCE], "list": [cli, "--folder", folder, "list"]}
    process_cost(commands["split"])  # the word tree into the cache folder
    costs = {name: [] for name in commands}
    for _ in range(processes):
        for name, command in commands.items():
            costs[name].append(process_cost(command))
    return {name: (statistics.median(c for c, _ in runs), statistics.median(m for _, m in runs) / 1024)
            for name, runs in costs.items()}


def compare_before(before: str, cli: str, folder: str, paths: dict[str, pathlib.Path]) -> None:
    for stem, path in paths.items():
        outputs = [subprocess.run([program, "--folder", folder, "split", "--file", str(path)], check=True,
                                  capture_output=True, env=cli_env()).stdout for program in (before, cli)]
        same = outputs[0] == outputs[1]
        print(f"{stem}: {len(outputs[1].splitlines())} pieces, {'the same as' if same else 'DIFFERENT from'} "
              f"{before}'s")
        if not same:
            sys.exit(1)


def main() -> None:
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--build", default=str(ROOT / "build"))
    parser.add_argument("--folder")
    parser.add_argument("--runs", type=int, default=9)
    parser.add_argument("--processes", type=int, default=30)
    parser.add_argument("--before")
    args = parser.parse_args()
    build = pathlib.Path(args.build)
    folder = args.folder or str(build / "prog")
    cli = str(build / "prog" / "lexivo-cli") if (build / "prog" / "lexivo-cli").exists() else str(
        build / "src" / "cli" / "lexivo-cli")
    with tempfile.TemporaryDirectory() as temp:
        paths = make_texts(cli, folder, pathlib.Path(temp))
        if args.before:
            compare_before(args.before, cli, folder, paths)
        load = os.getloadavg()[0]
        lexivo = lexivo_per_call(str(build / "bench" / "split_bench"), folder, paths, args.runs)
        jieba = jieba_per_call(paths, args.runs)
        first = first_split(cli, folder, args.processes)
        load = max(load, os.getloadavg()[0])
    print(f"\nPer call, 100,000 characters, medians of {args.runs} (load average up to {load:.1f}, "
          f"{os.cpu_count()} cores)")
    print("| text | lexivo CPU / wall ms | jieba CPU / wall ms | jieba / lexivo (CPU) | pieces lexivo / jieba |")
    print("|---|---|---|---|---|")
    for stem in paths:
        (lc, lw, lp), (jc, jw, jp) = lexivo[stem], jieba[stem]
        print(f"| {stem} | {lc:.1f} / {lw:.1f} | {jc:.1f} / {jw:.1f} | {jc / lc:.1f}× | {lp} / {jp} |")
    (sc, sm), (lc, lm) = first["split"], first["list"]
    print(f"\nFirst split of a process beside `list`, medians of {args.processes} processes each")
    print("| process | CPU ms | peak resident MB |")
    print("|---|---|---|")
    print(f"| split (short sentence) | {sc:.1f} | {sm:.1f} |")
    print(f"| list | {lc:.1f} | {lm:.1f} |")
    print(f"| split beyond list | {sc - lc:.1f} | {sm - lm:.1f} |")


if __name__ == "__main__":
    main()
