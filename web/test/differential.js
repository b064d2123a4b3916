// SPDX-License-Identifier: GPL-2.0-or-later
// The native build's probe against the WebAssembly build's, on every example with its key script
// and on a program that does not compile: the two reports must agree byte for byte.
//   node web/test/differential.js PROBE SITE_DIR EXAMPLES_DIR
// Exits 77 (skipped) when the site has not been built (`make web`).
import { execFileSync } from "node:child_process";
import { existsSync, readdirSync } from "node:fs";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";

const [probe, site, examples] = process.argv.slice(2);
if (!existsSync(join(site, "tobz_web.wasm"))) {
  console.log(`differential: ${site}/tobz_web.wasm is missing (make web): skipped`);
  process.exit(77);
}
const here = dirname(fileURLToPath(import.meta.url));
const programs = readdirSync(examples)
  .filter((f) => f.endsWith(".bas"))
  .sort()
  .map((f) => {
    const keys = join(examples, f.replace(/\.bas$/, ".keys"));
    return existsSync(keys) ? `${join(examples, f)}:${keys}` : join(examples, f);
  });
programs.push(join(here, "broken.bas"));

const options = { encoding: "utf8", maxBuffer: 1 << 26 };
const native = execFileSync(probe, programs, options);
const wasm = execFileSync(process.execPath, [join(here, "probe.js"), site, ...programs], options);
const a = native.split("\n");
const b = wasm.split("\n");
for (let i = 0; i < Math.max(a.length, b.length); ++i) {
  if (a[i] === b[i]) continue;
  console.log(`differential: line ${i + 1} differs\nnative: ${a[i]}\nwasm:   ${b[i]}`);
  process.exit(1);
}
const count = (native.match(/^program: /gm) || []).length;
console.log(`differential: ${count} programs, the same images, listings, messages, screens, T-states and edges`);
