// Reads the MDict files bench/mdict_fixtures wrote with an MDict reader written by others and
// says, for each file, whether every key gives the text expected.tsv says it holds.
// Usage: node mdict_crosscheck.mjs FOLDER (run by scripts/mdict_crosscheck.sh).
import { MDX, MDD } from "js-mdict";
import { readFileSync } from "node:fs";

const folder = process.argv[2];
const unescape = (s) => s.replace(/\\(.)/g, (_, c) => (c === "t" ? "\t" : c === "n" ? "\n" : c));
const rows = readFileSync(`${folder}/expected.tsv`, "utf8").trimEnd().split("\n").map((l) => l.split("\t"));
const byFile = new Map();
for (const [file, key, text] of rows) {
    if (!byFile.has(file)) byFile.set(file, []);
    byFile.get(file).push([unescape(key), unescape(text)]);
}
let bad = 0;
for (const [file, entries] of byFile) {
    let agreed = 0;
    const problems = [];
    try {
        if (file.endsWith(".mdd")) {
            const mdd = new MDD(`${folder}/${file}`);
            for (const [key, size] of entries) {
                const found = mdd.locate(key);
                const data = found && found.definition != null ? Buffer.from(found.definition, "base64") : null;
                if (data && data.length === Number(size)) agreed++;
                else problems.push(`${key}: ${data ? data.length : "missing"} bytes, not ${size}`);
            }
        } else {
            const mdx = new MDX(`${folder}/${file}`);
            for (const [key, text] of entries) {
                const found = mdx.lookup(key);
                const definition = found && found.definition != null ? found.definition.replace(/\0+$/, "") : null;
                if (definition === text) agreed++;
                else problems.push(`${key}: ${JSON.stringify(definition)}`);
            }
        }
    } catch (error) {
        problems.push(`not read: ${error.message}`);
    }
    const ok = problems.length === 0;
    bad += ok ? 0 : 1;
    console.log(`${ok ? "agree" : "DIFFER"}\t${file}\t${agreed}/${entries.length}${ok ? "" : "\t" + problems.slice(0, 3).join("; ")}`);
}
console.log(`${byFile.size - bad} of ${byFile.size} files agree`);
process.exit(bad === 0 ? 0 : 1);
