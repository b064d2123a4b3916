// SPDX-License-Identifier: GPL-2.0-or-later
// The problem patterns of package.json read what tobz --warn really writes: errors, warnings and
// notes with their file, line, column and severity, and the unknown label without a line.
// Usage: node problem_matcher_test.js <tobz> <work folder>
const fs = require("fs");
const path = require("path");
const { spawnSync } = require("child_process");

const [tobz, work] = process.argv.slice(2);
const manifest = JSON.parse(fs.readFileSync(path.join(__dirname, "..", "package.json"), "utf8"));
const patterns = Object.fromEntries(
  manifest.contributes.problemPatterns.map((p) => [p.name, { ...p, regexp: new RegExp(p.regexp) }])
);

function messages(source) {
  fs.mkdirSync(work, { recursive: true });
  const file = path.join(work, "prog.bas");
  fs.writeFileSync(file, source);
  return spawnSync(tobz, ["--warn", file], { encoding: "utf8" }).stderr.split("\n");
}

function read(line, pattern) {
  const m = pattern.regexp.exec(line);
  if (!m) return null;
  const group = (n) => (n === undefined ? undefined : m[n]);
  return {
    file: group(pattern.file),
    line: group(pattern.line),
    column: group(pattern.column),
    severity: group(pattern.severity) || "error",
    message: group(pattern.message),
  };
}

let failures = 0;
function expect(what, actual, expected) {
  const same = JSON.stringify(actual) === JSON.stringify(expected);
  if (!same) failures++;
  console.log(`${same ? "ok" : "FAILED"}: ${what}${same ? "" : `: ${JSON.stringify(actual)}`}`);
}

const lines = messages("A=1000\nPRINT\n");
const file = path.join(work, "prog.bas");
expect("a warning", read(lines[0], patterns.tobz), {
  file, line: "1", column: "3", severity: "warning",
  message: "1000 is stored as 232: values are one byte and digits are kept modulo 256; write 232, or a constant from 0 to 255",
});
expect("the source line is no problem", read(lines[1], patterns.tobz), null);
expect("an error", read(lines[3], patterns.tobz), {
  file, line: "2", column: "6", severity: "error", message: "syntax error",
});
expect("its note", read(lines[6], patterns.tobz).severity, "note");
const label = messages("GOTO #X\n");
expect("an unknown label", read(label[0], patterns["tobz-file"]), {
  file, severity: "error", message: "#X:unknown label",
});
expect("not read as a located problem", read(label[0], patterns.tobz), null);
process.exit(failures === 0 ? 0 : 1);
