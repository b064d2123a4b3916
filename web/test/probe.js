// SPDX-License-Identifier: GPL-2.0-or-later
// web/api/probe.cpp's report, made under node from the WebAssembly build through the page's
// engine: the differential test compares the two byte for byte.
//   node web/test/probe.js BUILD_DIR PROGRAM.bas[:KEYS] ...
import { readFileSync } from "node:fs";
import { basename } from "node:path";
import { loadEngine } from "./node_engine.js";
import { RUNNING, fnv } from "../src/engine.js";

const slice = 250000; // as probe.cpp
const hex = (n) => n.toString(16).padStart(8, "0");
const text = (s) => new TextEncoder().encode(s);

function probe(engine, sourcePath, keysPath) {
  const name = basename(sourcePath);
  const c = engine.compile(readFileSync(sourcePath, "utf8"), name);
  let out = `program: ${name}\nstatus: ${c.status}\n`;
  out += `image: ${c.image.length} ${hex(fnv(c.image))}\n`;
  out += `listing: ${hex(fnv(text(c.listing)))}\nhex: ${hex(fnv(text(c.hex)))}\n`;
  out += `messages: ${hex(fnv(text(c.messages)))}\nmarks: ${c.marks.length}\n`;
  if (c.status !== 0) return out;
  engine.reset(0);
  if (keysPath) engine.keyScript(readFileSync(keysPath, "utf8"));
  let edges = 2166136261;
  let count = 0;
  for (;;) {
    const state = engine.run(slice);
    const e = engine.takeEdges();
    edges = fnv(new Uint8Array(e.buffer, e.byteOffset, e.byteLength), edges);
    count += e.length / 2;
    if (state !== RUNNING) break;
  }
  out += `tstates: ${engine.tstates()}\nend: ${engine.endText()}\nexit: ${engine.exitStatus()}\n`;
  out += `line: ${engine.sourceLine()}\nedges: ${count} ${hex(edges)}\n`;
  out += `profile: ${hex(fnv(text(engine.profile())))}\n`;
  out += `picture: ${hex(fnv(engine.picture()))}\n${engine.screenArt()}`;
  return out;
}

const [build, ...programs] = process.argv.slice(2);
const engine = await loadEngine(build);
for (const arg of programs) {
  const [source, keys] = arg.split(":");
  process.stdout.write(probe(engine, source, keys));
}
