# SPDX-License-Identifier: MIT
"""Fills a program folder with the bundled dictionaries through lexivo-cli.

The dictionaries are made in an empty staging folder: lexivo-cli import-dict makes each one from
its tagged text by the program's own rules, then every result is checked (entry count, open,
found by a search). Their files are
then given names of their own (hy1.ini, index.hy1, title.hy1, nr.hy1), so that they never meet
the cdN files of dictionaries that a user creates, and their descriptors are ticked. Only then
are they moved into the program folder, replacing the bundled files of an earlier build, which
are listed in "lexivo-data.files".
"""

from __future__ import annotations

import os
import re
import shutil
import subprocess
import sys

from . import characters, readings
from .tagged import DataError

SECTION = b"Sumara"
MANIFEST = "lexivo-data.files"


def descriptor_values(data: bytes) -> dict[bytes, bytes]:
    """The keys of section [Sumara] (names in upper case) and their values, blanks trimmed."""
    values = {}
    inside = False
    for line in data.splitlines():
        stripped = line.strip()
        if stripped.startswith(b"["):
            inside = stripped[1:].split(b"]", 1)[0].strip().lower() == SECTION.lower()
        elif inside and b"=" in line:
            key, value = line.split(b"=", 1)
            values.setdefault(key.strip().upper(), value.strip())
    return values


def rewrite_descriptor(data: bytes, changes: dict[bytes, bytes]) -> bytes:
    """The descriptor with the given keys of [Sumara] set: each key line is replaced where it
    stands, missing keys are added at the end of the section (which is added when missing).
    Other lines and the CR LF line ends stay as they are."""
    newline = b"\r\n" if b"\r\n" in data or not data else b"\n"
    lines = data.split(newline)
    if lines and lines[-1] == b"":
        lines.pop()
    pending = {k.upper(): (k, v) for k, v in changes.items()}
    out: list[bytes] = []
    inside = False
    found_section = False

    def flush():
        for key, value in pending.values():
            out.append(key + b"=" + value)
        pending.clear()

    for line in lines:
        stripped = line.strip()
        if stripped.startswith(b"["):
            if inside:
                flush()
            inside = stripped[1:].split(b"]", 1)[0].strip().lower() == SECTION.lower()
            found_section = found_section or inside
        elif inside and b"=" in line:
            key = line.split(b"=", 1)[0].strip().upper()
            if key in pending:
                name, value = pending.pop(key)
                line = name + b"=" + value
        out.append(line)
    if not found_section:
        out.append(b"[" + SECTION + b"]")
    flush()
    return newline.join(out) + newline


class Cli:
    def __init__(self, program: str, folder: str):
        self.program = program
        self.folder = folder

    def run(self, *args: str, ok=(0,)) -> subprocess.CompletedProcess:
        # The headword indexes lexivo-cli builds after an import belong to the staging folder,
        # not to the cache of the user running the build.
        env = dict(os.environ, LEXIVO_CACHE_DIR=os.path.join(self.folder, ".derived"))
        done = subprocess.run([self.program, "--folder", self.folder, *args], capture_output=True, env=env)
        if done.returncode not in ok:
            message = done.stderr.decode("utf-8", "replace").strip()
            raise DataError(f"lexivo-cli {' '.join(args[:1])} failed ({done.returncode}): {message}")
        return done

    def lines(self, *args: str, ok=(0,)) -> list[list[str]]:
        text = self.run(*args, ok=ok).stdout.decode("utf-8")
        return [line.split("\t") for line in text.splitlines() if line]


def read_manifest(path: str) -> list[tuple[str, str, int]]:
    """dictionaries.tsv written by the conversion: key, name, entry count."""
    rows = []
    with open(path, encoding="utf-8") as f:
        for line in f:
            if line.strip():
                key, name, count = line.rstrip("\n").split("\t")
                rows.append((key, name, int(count)))
    return rows


def build_staging(cli_path: str, tagged_folder: str, staging: str, probe: str = "水") -> list[str]:
    """Imports, checks, renames and ticks every dictionary of the manifest in an empty staging
    folder. Returns the names of the files made there."""
    shutil.rmtree(staging, ignore_errors=True)
    os.makedirs(staging)
    cli = Cli(cli_path, staging)
    dictionaries = read_manifest(os.path.join(tagged_folder, "dictionaries.tsv"))
    files: list[str] = []
    made: dict[str, int] = {}
    for key, name, count in dictionaries:
        print(f"  {name}: importing {count} entries", flush=True)
        made[name] = import_volume(cli, os.path.join(tagged_folder, f"{key}.txt"), name, count)
        files += _rename(staging, name, key)

    listed = cli.lines("list")
    by_name = {row[4]: row for row in listed}
    for name, entries in made.items():
        row = by_name.get(name)
        if row is None or row[1] != "open" or row[2] != "ticked" or int(row[3]) != entries:
            raise DataError(f"{name}: expected an open, ticked dictionary of {entries} entries, lexivo-cli lists {row}")
    # Every dictionary answers the first search a user is likely to try.
    hits = cli.lines("search", "--mode", "include", probe, ok=(0, 1))
    missing = set(made) - {row[3] for row in hits}
    if missing:
        raise DataError(f"an include search of {probe} finds nothing in: {', '.join(sorted(missing))}")
    return files


def import_volume(cli: Cli, source: str, name: str, count: int) -> int:
    """Makes the dictionary called name from one volume's tagged text with lexivo-cli import-dict,
    which applies the program's own limits, and ticks it. The volume must come out as one
    dictionary holding every entry written (more when a long explanation was continued in
    "（续）" entries). Returns its number of entries."""
    made = cli.lines("import-dict", "--format", "tagged", "--name", name, source)
    if len(made) != 1 or len(made[0]) != 3 or not made[0][0].isdigit() or made[0][2] != name:
        raise DataError(f"{name}: lexivo-cli import-dict made {made}, not one dictionary of that name")
    entries = int(made[0][1])
    if entries < count:
        raise DataError(f"{name}: {count} entries written, {entries} imported")
    if entries > count:
        print(f"  {name}: {entries - count} entries continue long explanations", flush=True)
    # Slot numbers follow the directory listing of each run: look the new one up again.
    cli.run("tick", _slot_of(cli, name), "on")
    return entries


def _slot_of(cli: Cli, name: str) -> str:
    slots = [row[0] for row in cli.lines("list") if row[4] == name]
    if len(slots) != 1:
        raise DataError(f"lexivo-cli lists {len(slots)} dictionaries named {name}")
    return slots[0]


def _rename(staging: str, name: str, key: str) -> list[str]:
    """Gives the files of the dictionary called name (made by lexivo-cli as cdN) the names of
    key."""
    found = []
    for candidate in sorted(os.listdir(staging)):
        if candidate.startswith("cd") and candidate.endswith(".ini"):
            with open(os.path.join(staging, candidate), "rb") as f:
                data = f.read()
            if descriptor_values(data).get(b"NAME") == name.encode("gb18030"):
                found.append((candidate, data))
    if len(found) != 1:
        raise DataError(f"{len(found)} descriptors of {name} in {staging}")
    wanted, data = found[0]
    path = os.path.join(staging, wanted)
    values = descriptor_values(data)
    changes = {}
    files = []
    for field, prefix in ((b"INDEXFILE", "index"), (b"TITLEFILE", "title"), (b"NRFILE", "nr")):
        old = values.get(field, b"").decode("ascii")
        new = f"{prefix}.{key}"
        if not old or not os.path.exists(os.path.join(staging, old)):
            raise DataError(f"{wanted}: {field.decode()} names no file")
        os.rename(os.path.join(staging, old), os.path.join(staging, new))
        changes[field] = new.encode("ascii")
        files.append(new)
    with open(os.path.join(staging, f"{key}.ini"), "wb") as f:
        f.write(rewrite_descriptor(data, changes))
    os.remove(path)
    return [f"{key}.ini"] + files


def move_into(staging: str, files: list[str], program: str) -> None:
    """Replaces the bundled dictionaries of the program folder by those of the staging folder."""
    manifest = os.path.join(program, MANIFEST)
    if os.path.exists(manifest):
        with open(manifest, encoding="utf-8") as f:
            for name in f.read().split():
                if re.fullmatch(r"[\w.-]+", name) and os.path.isfile(os.path.join(program, name)):
                    os.remove(os.path.join(program, name))
    os.makedirs(program, exist_ok=True)
    for name in files:
        shutil.move(os.path.join(staging, name), os.path.join(program, name))
    with open(manifest, "w", encoding="utf-8") as f:
        f.write("\n".join(files) + "\n")


def install(cli_path: str, tagged_folder: str, staging: str, program: str) -> None:
    files = build_staging(cli_path, tagged_folder, staging)
    dictionaries = len(files) // 4
    # The reading table and the character tables made by the conversion go with the dictionaries.
    for name in (readings.NAME, characters.TABLE_NAME, characters.STROKES_NAME, characters.OUTLINES_NAME):
        shutil.copyfile(os.path.join(tagged_folder, name), os.path.join(staging, name))
        files.append(name)
    move_into(staging, files, program)
    shutil.rmtree(staging, ignore_errors=True)
    print(f"  {dictionaries} dictionaries and the reading table in {program}", file=sys.stderr)
