// SPDX-License-Identifier: GPL-2.0-or-later
// The engine under node, from the WebAssembly build's two files.
import { readFileSync } from "node:fs";
import { createRequire } from "node:module";
import { join, resolve } from "node:path";
import { createEngine } from "../src/engine.js";

// dir: the folder with tobz_web.js and tobz_web.wasm (the built site, or the emscripten build's).
export async function loadEngine(dir) {
  const require = createRequire(import.meta.url);
  const factory = require(resolve(join(dir, "tobz_web.js")));
  return createEngine(factory, readFileSync(join(dir, "tobz_web.wasm")));
}
