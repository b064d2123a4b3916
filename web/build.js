// SPDX-License-Identifier: GPL-2.0-or-later
// Builds the static site: the page, its bundle (CodeMirror and the page's code, by esbuild), the
// WebAssembly module, the keywords (from tobz_grammar_gen --js, the compiler's keyword tables)
// and the examples (examples/*.bas with their key scripts), all into one folder.
//   node web/build.js --out DIR --wasm DIR --grammar-gen PROGRAM [--examples DIR]
import { execFileSync } from "node:child_process";
import { copyFileSync, mkdirSync, readdirSync, readFileSync, existsSync, writeFileSync } from "node:fs";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { gzipSync } from "node:zlib";
import * as esbuild from "esbuild";

const here = dirname(fileURLToPath(import.meta.url));

function options(argv) {
  const o = { examples: join(here, "..", "examples") };
  for (let i = 0; i < argv.length; i += 2) {
    const name = argv[i].replace(/^--/, "").replace(/-(.)/g, (_, c) => c.toUpperCase());
    o[name] = resolve(argv[i + 1]);
  }
  for (const needed of ["out", "wasm", "grammarGen"])
    if (!o[needed]) throw new Error(`build.js: --${needed} is missing`);
  return o;
}

// Each example with its first REM as the menu's title and its key script, if it has one.
function examplesModule(dir) {
  const rows = readdirSync(dir)
    .filter((f) => f.endsWith(".bas"))
    .sort()
    .map((file) => {
      const name = file.slice(0, -4);
      const source = readFileSync(join(dir, file), "utf8");
      const rem = /^\s*\d+\s+REM\s+(.*)$/m.exec(source);
      const keysFile = join(dir, name + ".keys");
      return {
        name,
        title: rem ? rem[1].trim() : name,
        source,
        keys: existsSync(keysFile) ? readFileSync(keysFile, "utf8") : null,
      };
    });
  return `export const examples = ${JSON.stringify(rows, null, 1)};\n`;
}

// The generated modules, imported by the page as "tobz:keywords" and "tobz:examples".
function generated(o) {
  const modules = {
    keywords: execFileSync(o.grammarGen, ["--js"], { encoding: "utf8" }),
    examples: examplesModule(o.examples),
  };
  return {
    name: "tobz-generated",
    setup(build) {
      build.onResolve({ filter: /^tobz:/ }, (args) => ({ path: args.path, namespace: "tobz" }));
      build.onLoad({ filter: /.*/, namespace: "tobz" }, (args) => ({
        contents: modules[args.path.slice(5)],
        loader: "js",
      }));
    },
  };
}

const o = options(process.argv.slice(2));
mkdirSync(o.out, { recursive: true });
await esbuild.build({
  entryPoints: [join(here, "src", "main.js")],
  bundle: true,
  minify: true,
  format: "esm",
  target: "es2022",
  outfile: join(o.out, "app.js"),
  plugins: [generated(o)],
  logLevel: "warning",
});
copyFileSync(join(here, "src", "index.html"), join(o.out, "index.html"));
copyFileSync(join(here, "src", "style.css"), join(o.out, "style.css"));
for (const f of ["tobz_web.js", "tobz_web.wasm"]) copyFileSync(join(o.wasm, f), join(o.out, f));

// The page's weight as a browser fetches it, compressed.
let total = 0;
const rows = [];
for (const f of ["index.html", "style.css", "app.js", "tobz_web.js", "tobz_web.wasm"]) {
  const size = gzipSync(readFileSync(join(o.out, f)), { level: 9 }).length;
  total += size;
  rows.push(`${f} ${size}`);
}
writeFileSync(join(o.out, "weight.txt"), rows.join("\n") + `\ntotal ${total}\n`);
console.log(`web: ${o.out} (${(total / 1024).toFixed(1)} KiB gzipped)`);
