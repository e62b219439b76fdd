#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""How lexivo-cli splits the bundled data: headwords typed alone, and sample sentences.

    scripts/split_measure.py [--folder build/prog] [--cli CLI] [--before OLD_CLI]

1. Headwords alone: every headword of the ticked dictionaries written wholly in Chinese
   characters, two characters or more, split on its own; counted as whole when it comes back as
   one piece. Counted apart for the headwords the word table lacks and those it lists, and per
   dictionary group for the lacking ones.
2. Sentences: 200 each, evenly spaced, from the help text (modern prose), the lines of 古诗文选
   (classical) and the 歇后语 (colloquial); with --before, the ones an older lexivo-cli splits
   otherwise are counted and printed.

Each Chinese run is split on its own by the program (punctuation, blanks, letters and digits
separate them), so all runs go to one `split` call at a time, one a line, and the pieces are
matched back to their runs in order.
"""
import argparse
import collections
import html
import os
import pathlib
import re
import subprocess
import sys
import tempfile

ROOT = pathlib.Path(__file__).resolve().parent.parent
sys.path.insert(0, str(ROOT / "data"))
from lexivo_data.words import _CHINESE as CHINESE_RUN  # noqa: E402  the characters the splitter takes as Chinese

SAMPLE = 200
ARGUMENT_BYTES = 100_000  # below the kernel's limit on one argument (128 KiB)
SENTENCE_END = re.compile(r"[。！？；\n]")


def run_cli(cli: str, folder: str, *args: str) -> str:
    env = dict(os.environ, LANG="C.UTF-8", LC_ALL="C.UTF-8")
    return subprocess.run([cli, "--folder", folder, *args], check=True, capture_output=True, text=True,
                          env=env).stdout


def dictionaries(cli: str, folder: str) -> list[tuple[int, str]]:
    ticked = []
    for line in run_cli(cli, folder, "list").splitlines():
        slot, state, tick, _, name = line.split("\t", 4)
        if state == "open" and tick == "ticked":
            ticked.append((int(slot), name))
    return ticked


def entries(cli: str, folder: str, slot: int) -> list[tuple[str, str]]:
    """(headword, explanation) of every entry, from an export as UTF-8 tagged text."""
    with tempfile.TemporaryDirectory() as temp:
        path = pathlib.Path(temp) / "export.txt"
        run_cli(cli, folder, "export", "--encoding", "utf-8", str(slot), str(path))
        text = path.read_text(encoding="utf-8")
    found = []
    for block in text.split("<#BLOCK>")[1:]:
        head, _, body = block.partition("<#NR>")
        head = head.split("<#HZ>")[-1].strip()
        if head:
            found.append((head, body.replace("\r\n", "\n").strip()))
    return found


def split_runs(cli: str, folder: str, runs: list[str]) -> list[list[str]]:
    """The pieces of each run, as the program splits it."""
    pieces_of: list[list[str]] = []
    batch: list[str] = []

    def flush():
        if not batch:
            return
        pieces = iter(line.split("\t", 1)[0] for line in run_cli(cli, folder, "split", "\n".join(batch)).splitlines())
        for run in batch:
            taken, joined = [], ""
            while joined != run:
                piece = next(pieces)
                taken.append(piece)
                joined += piece
                if not run.startswith(joined):
                    raise SystemExit(f"pieces {taken} do not make up {run!r}")
            pieces_of.append(taken)
        batch.clear()

    size = 0
    for run in runs:
        if size + len(run.encode()) + 1 > ARGUMENT_BYTES:
            flush()
            size = 0
        batch.append(run)
        size += len(run.encode()) + 1
    flush()
    return pieces_of


def word_table(folder: str) -> set[str]:
    with open(pathlib.Path(folder) / "wordfreq.txt", "rb") as f:
        return {line.split(b"\t", 1)[0].decode("gb18030") for line in f if line.strip()}


def group_of(name: str) -> str:
    return re.sub(r"[(（].*", "", name).strip()  # 汉英词典(一)A-H: 汉英词典


def evenly(items: list[str], count: int) -> list[str]:
    if len(items) <= count:
        return items
    return [items[i * len(items) // count] for i in range(count)]


def sentences(folder: str, by_group: dict[str, list[tuple[str, str]]]) -> dict[str, list[str]]:
    help_text = (pathlib.Path(folder) / "qmtl.hlp").read_text(encoding="utf-8")
    help_text = html.unescape(re.sub(r"<[^>]+>", "\n", help_text))
    poems = [line for _, body in by_group.get("古诗文选", []) for line in body.split("\n")
             if line and not line.startswith("〔") and not line.startswith("《")]
    sayings = [line for _, body in by_group.get("歇后语", []) for line in body.split("\n")]

    def cut(lines: list[str]) -> list[str]:
        pieces = (part.strip() for line in lines for part in SENTENCE_END.split(line))
        return [part for part in pieces if len("".join(CHINESE_RUN.findall(part))) >= 4]

    return {"说明文字": evenly(cut([help_text]), SAMPLE), "古诗文选": evenly(cut(poems), SAMPLE),
            "歇后语": evenly(cut(sayings), SAMPLE)}


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--folder", default=str(ROOT / "build" / "prog"), help="the program folder")
    parser.add_argument("--cli", help="lexivo-cli to measure (default: the one in the folder)")
    parser.add_argument("--before", help="an older lexivo-cli to compare with")
    args = parser.parse_args()
    cli = args.cli or str(pathlib.Path(args.folder) / "lexivo-cli")
    clis = {"before": args.before, "after": cli} if args.before else {"now": cli}

    listed = word_table(args.folder)
    by_group: dict[str, list[tuple[str, str]]] = collections.defaultdict(list)
    for slot, name in dictionaries(cli, args.folder):
        by_group[group_of(name)].extend(entries(cli, args.folder, slot))

    # 1. Headwords alone.
    groups_of: dict[str, set[str]] = collections.defaultdict(set)
    other = set()
    for group, found in by_group.items():
        for head, _ in found:
            if CHINESE_RUN.fullmatch(head):
                if len(head) >= 2:
                    groups_of[head].add(group)
            else:
                other.add(head)
    heads = sorted(groups_of)
    print(f"headwords of two Chinese characters or more: {len(heads)} "
          f"({sum(h not in listed for h in heads)} not in the word table); "
          f"{len(other)} more hold other characters and are not single runs")
    splits = {label: split_runs(path, args.folder, heads) for label, path in clis.items()}
    for label, result in splits.items():
        whole = collections.Counter()
        total = collections.Counter()
        for head, pieces in zip(heads, result):
            kinds = [("listed", "all")] if head in listed else [("absent", "all")] + [
                ("absent", group) for group in groups_of[head]] + (
                [("absent", "two characters")] if len(head) == 2 else [])
            for kind in kinds:
                total[kind] += 1
                whole[kind] += len(pieces) == 1
        print(f"[{label}] headwords alone coming back whole:")
        for kind in sorted(total):
            print(f"  {kind[0]:6} {kind[1]:16} {whole[kind]:7} of {total[kind]:7}")
        left = [head + " → " + " ".join(p) for head, p in zip(heads, result) if head not in listed and len(p) > 1]
        if left and label != "before":
            print("  absent and still split, up to 20: " + "; ".join(left[:20]))

    # 2. Sentences.
    for source, lines in sentences(args.folder, by_group).items():
        runs_of = [CHINESE_RUN.findall(line) for line in lines]
        runs = [run for found in runs_of for run in found]
        pieces = {label: split_runs(path, args.folder, runs) for label, path in clis.items()}
        if not args.before:
            print(f"sentences from {source}: {len(lines)}, {sum(len(p) for p in pieces['now'])} pieces")
            continue
        changed, at = [], 0
        for line, found in zip(lines, runs_of):
            before = [p for i in range(at, at + len(found)) for p in pieces["before"][i]]
            after = [p for i in range(at, at + len(found)) for p in pieces["after"][i]]
            at += len(found)
            if before != after:
                changed.append(f"    {' '.join(before)}\n  → {' '.join(after)}")
        print(f"sentences from {source}: {len(changed)} of {len(lines)} split otherwise")
        for text in changed:
            print(text)
    return 0


if __name__ == "__main__":
    sys.exit(main())
