// SPDX-License-Identifier: GPL-2.0-or-later
// Tokenizes every example program and every BASIC block of the language reference with the
// grammar, as VS Code does (vscode-textmate on the Oniguruma engine), and checks that every
// keyword outside texts and comments is coloured as a keyword. The keywords come from the
// compiler's tables, through `tobz_grammar_gen --keywords`; a run of capitals is read as the
// compiler's prefix matches read it, longest keyword first (PRINTA is PRINT and A).
// Usage: node grammar_test.js <tobz_grammar_gen> <examples folder> <language.md>
// Exit status 77 (skipped) when vscode-textmate or vscode-oniguruma is not installed (npm ci).
const fs = require("fs");
const path = require("path");
const { execFileSync } = require("child_process");

let vsctm;
let oniguruma;
try {
  vsctm = require("vscode-textmate");
  oniguruma = require("vscode-oniguruma");
} catch (error) {
  console.log("skipped: run npm ci in editors/vscode first");
  process.exit(77);
}

const [generator, examples, reference] = process.argv.slice(2);
const keywords = execFileSync(generator, ["--keywords"], { encoding: "utf8" }).split("\n").filter(Boolean);
const longestFirst = [...keywords].sort((a, b) => b.length - a.length);

function programs() {
  const found = [];
  for (const name of fs.readdirSync(examples).sort()) {
    if (name.endsWith(".bas")) found.push([name, fs.readFileSync(path.join(examples, name), "utf8")]);
  }
  const blocks = fs.readFileSync(reference, "utf8").split("```basic\n").slice(1);
  blocks.forEach((block, i) => found.push([`language.md block ${i + 1}`, block.split("```")[0]]));
  return found;
}

// The keyword occurrences of a line: [start, end, word].
function keywordsOf(line) {
  const found = [];
  let i = 0;
  while (i < line.length) {
    if (!/[A-Z$]/.test(line[i])) {
      i++;
      continue;
    }
    const word = longestFirst.find((k) => line.startsWith(k, i));
    if (word) found.push([i, i + word.length, word]);
    i += word ? word.length : 1;
  }
  return found;
}

async function main() {
  const wasm = fs.readFileSync(require.resolve("vscode-oniguruma/release/onig.wasm")).buffer;
  await oniguruma.loadWASM(wasm);
  const registry = new vsctm.Registry({
    onigLib: Promise.resolve({
      createOnigScanner: (sources) => new oniguruma.OnigScanner(sources),
      createOnigString: (text) => new oniguruma.OnigString(text),
    }),
    loadGrammar: async () =>
      vsctm.parseRawGrammar(
        fs.readFileSync(path.join(__dirname, "..", "syntaxes", "tobz.tmLanguage.json"), "utf8"),
        "tobz.tmLanguage.json"
      ),
  });
  const grammar = await registry.loadGrammar("source.tobz");
  let failures = 0;
  let checked = 0;
  for (const [name, text] of programs()) {
    let state = vsctm.INITIAL;
    text.split("\n").forEach((line, number) => {
      const result = grammar.tokenizeLine(line, state);
      state = result.ruleStack;
      const scopesAt = (offset) =>
        result.tokens.find((t) => t.startIndex <= offset && offset < t.endIndex).scopes;
      let after = line.length;
      for (const [start, end, word] of keywordsOf(line)) {
        if (start >= after) break;
        const scopes = scopesAt(start);
        if (scopes.some((s) => s.startsWith("string.") || (s.startsWith("comment.") && word !== "REM")))
          continue;
        checked++;
        const coloured = scopes.some((s) => s.startsWith("keyword."));
        const whole = result.tokens.some((t) => t.startIndex <= start && end <= t.endIndex);
        if (!coloured || !whole) {
          failures++;
          console.log(`${name}:${number + 1}:${start + 1}: ${word} is coloured ${scopes.join(" ")}`);
        }
        if (word === "REM") after = start;
      }
    });
  }
  console.log(`${checked} keywords checked, ${failures} not coloured as keywords`);
  process.exit(failures === 0 && checked > 0 ? 0 : 1);
}

main().catch((error) => {
  console.error(error);
  process.exit(1);
});
