#!/usr/bin/env bash
# Checks the MDict files the tests are built on against an MDict reader written by others
# (js-mdict 6.0.8, MIT, from the npm registry, installed into a temporary folder): every key of
# every kind of file (versions 1.2 and 2.0; UTF-8, UTF-16, GBK; stored, LZO, zlib; key info plain
# and scrambled) and the resources of a .mdd; then the same files through lexivo-cli (add-dict,
# show --format html, resource). Not part of the test suite (it needs the network).
# Usage: scripts/mdict_crosscheck.sh [BUILD_DIR]   (default: build)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-build}
cmake --build "$build" --target mdict_fixtures lexivo-cli >/dev/null
cli=$(find "$build" -name lexivo-cli -type f -perm -u+x | head -n 1)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$build/bench/mdict_fixtures" "$work/files"
(cd "$work" && npm install --silent --no-audit --no-fund --ignore-scripts js-mdict@6.0.8 >/dev/null)
cp "$here/mdict_crosscheck.mjs" "$work/"
node "$work/mdict_crosscheck.mjs" "$work/files"

echo "lexivo-cli over the same files:"
python3 - "$cli" "$work" <<'PY'
import collections, os, subprocess, sys
cli, work = sys.argv[1], sys.argv[2]
files = os.path.join(work, "files")
unescape = lambda s: s.encode().decode("unicode_escape").encode("latin-1").decode()
rows = collections.OrderedDict()
for line in open(os.path.join(files, "expected.tsv"), encoding="utf-8"):
    name, key, text = line.rstrip("\n").split("\t")
    rows.setdefault(name, []).append((unescape(key), unescape(text)))
run = lambda folder, *args: subprocess.run([cli, "--folder", folder, *args], capture_output=True)
bad = 0
for name, entries in rows.items():
    if name.endswith(".mdd"):
        continue
    folder = os.path.join(work, "prog-" + name)
    os.makedirs(folder)
    if name == "v2.0-UTF-8-c2-e0.mdx":  # with the resources beside it
        os.link(os.path.join(files, "res.mdd"), os.path.join(files, name[:-4] + ".mdd"))
    added = run(folder, "add-dict", os.path.join(files, name))
    agreed = sum(run(folder, "show", "--format", "html", "0", str(i)).stdout.decode().rstrip("\n") == text
                 for i, (key, text) in enumerate(entries)) if added.returncode == 0 else 0
    bad += agreed != len(entries)
    print(("agree" if agreed == len(entries) else "DIFFER") + f"\t{name}\t{agreed}/{len(entries)}")
folder = os.path.join(work, "prog-v2.0-UTF-8-c2-e0.mdx")
for key, size in rows["res.mdd"]:
    out = os.path.join(work, "resource")
    got = run(folder, "resource", "0", key, "--out", out)
    ok = got.returncode == 0 and os.path.getsize(out) == int(size)
    bad += not ok
    print(("agree" if ok else "DIFFER") + f"\tres.mdd\t{key}")
print("lexivo-cli: " + ("all agree" if bad == 0 else f"{bad} differ"))
sys.exit(bad != 0)
PY
