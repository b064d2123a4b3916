// SPDX-License-Identifier: GPL-2.0-or-later
// The compiler and the simulator in WebAssembly, as the page and the node tests use them: a thin
// layer over web/api/playground.h that turns pointers into strings and arrays.

// factory: the TobzModule function of tobz_web.js; wasm: the bytes of tobz_web.wasm, or the
// module compiled from them. They are handed over rather than fetched, so that the same code runs
// in a page and under node.
export async function createEngine(factory, wasm) {
  const quiet = { print: () => {}, printErr: () => {} };
  if (!(wasm instanceof WebAssembly.Module)) return new Engine(await factory({ ...quiet, wasmBinary: wasm }));
  const instantiateWasm = (imports, done) => {
    WebAssembly.instantiate(wasm, imports).then((instance) => done(instance, wasm));
    return {};
  };
  return new Engine(await factory({ ...quiet, instantiateWasm }));
}

export const RUNNING = 0;
export const KEY_WAIT = 1;
export const ENDED = 2;
// What pcKeyDown returns for the keys of live mode itself (sim/live/key_map.h, Control).
export const CONTROLS = { none: 0, quit: 1, brk: 2, pause: 3, reset: 4, screenshot: 5, unknown: -1 };

export class Engine {
  constructor(m) {
    this.m = m;
    this.pg = m._tobz_pg_new();
    this.clockHz = m._tobz_pg_clock_hz();
    this.defaultLimit = m._tobz_pg_default_limit();
    this.defaultScale = m._tobz_pg_default_scale();
    this.screenSize = m._tobz_pg_screen_size();
  }

  withString(text, use) {
    const m = this.m;
    const size = m.lengthBytesUTF8(text) + 1;
    const at = m._malloc(size);
    m.stringToUTF8(text, at, size);
    try {
      return use(at);
    } finally {
      m._free(at);
    }
  }

  string(pointer) {
    return this.m.UTF8ToString(pointer);
  }

  bytes(pointer, size) {
    return this.m.HEAPU8.slice(pointer, pointer + size);
  }

  // Compiles as `tobz --warn PATH`; the results stay until the next compile.
  compile(source, path = "prog.bas") {
    const m = this.m;
    const status = this.withString(source, (s) =>
      this.withString(path, (p) => m._tobz_pg_compile(this.pg, s, p)),
    );
    const marks = [];
    const count = m._tobz_pg_mark_count(this.pg);
    for (let i = 0; i < count; ++i)
      marks.push({
        line: m._tobz_pg_mark_line(this.pg, i),
        column: m._tobz_pg_mark_column(this.pg, i),
        severity: ["error", "warning", "info"][m._tobz_pg_mark_severity(this.pg, i)],
        text: this.string(m._tobz_pg_mark_text(this.pg, i)),
      });
    return {
      status,
      image: this.bytes(m._tobz_pg_image(this.pg), m._tobz_pg_image_size(this.pg)),
      listing: this.string(m._tobz_pg_listing(this.pg)),
      hex: this.string(m._tobz_pg_hex(this.pg)),
      out: this.string(m._tobz_pg_out(this.pg)),
      messages: this.string(m._tobz_pg_messages(this.pg)),
      marks,
    };
  }

  // limit: T-states for the whole run, 0 for none; profile: count T-states per line.
  reset(model, limit = this.defaultLimit, profile = true) {
    return this.m._tobz_pg_reset(this.pg, model, limit, profile ? 1 : 0) === 0;
  }

  keyScript(text) {
    const ok = this.withString(text, (s) => this.m._tobz_pg_key_script(this.pg, s)) === 0;
    if (!ok) throw new Error(this.string(this.m._tobz_pg_error(this.pg)));
  }

  run(tstates) {
    return this.m._tobz_pg_run(this.pg, tstates);
  }

  state() {
    return this.m._tobz_pg_state(this.pg);
  }
  tstates() {
    return this.m._tobz_pg_tstates(this.pg);
  }
  exitStatus() {
    return this.m._tobz_pg_exit_status(this.pg);
  }
  endText() {
    return this.string(this.m._tobz_pg_end_text(this.pg));
  }
  sourceLine() {
    return this.m._tobz_pg_source_line(this.pg);
  }
  screen() {
    return this.bytes(this.m._tobz_pg_screen(this.pg), this.screenSize);
  }
  screenArt() {
    return this.string(this.m._tobz_pg_screen_art(this.pg));
  }
  profile() {
    return this.string(this.m._tobz_pg_profile(this.pg));
  }

  pictureSize(scale = this.defaultScale) {
    return {
      width: this.m._tobz_pg_picture_width(scale),
      height: this.m._tobz_pg_picture_height(scale),
    };
  }
  // RGBA bytes of the display as tobz-sim --png draws it.
  picture(scale = this.defaultScale) {
    const { width, height } = this.pictureSize(scale);
    return this.bytes(this.m._tobz_pg_picture(this.pg, scale), width * height * 4);
  }

  // The file tobz-sim --png or --wav would write, through the module's memory file system.
  file(save) {
    const path = "/tobz-output";
    if (save(path) !== 0) return null;
    const bytes = this.m.FS.readFile(path);
    this.m.FS.unlink(path);
    return bytes;
  }
  png(scale = this.defaultScale) {
    return this.file((p) => this.withString(p, (s) => this.m._tobz_pg_save_png(this.pg, s, scale)));
  }
  wav() {
    return this.file((p) => this.withString(p, (s) => this.m._tobz_pg_save_wav(this.pg, s)));
  }

  keyDown(code) {
    this.m._tobz_pg_key_down(this.pg, code);
  }
  keyUp(code) {
    this.m._tobz_pg_key_up(this.pg, code);
  }
  // A PC key through tobz-sim --live's key map, by a character or the map's name ("Enter",
  // "Up", "F9"): 0 a machine key, -1 none, else a key of live mode (CONTROLS).
  pcKeyDown(name) {
    return this.withString(name, (s) => this.m._tobz_pg_pc_key_down(this.pg, s));
  }
  pcKeyUp(name) {
    this.withString(name, (s) => this.m._tobz_pg_pc_key_up(this.pg, s));
  }
  pressBreak() {
    this.m._tobz_pg_break(this.pg);
  }

  // The speaker edges since the last call, as a Float64Array of (T-state, level) pairs.
  takeEdges() {
    const n = this.m._tobz_pg_take_edges(this.pg);
    const at = this.m._tobz_pg_edge_data(this.pg) / 8;
    return this.m.HEAPF64.slice(at, at + 2 * n);
  }
}

// FNV-1a, 32 bits, as web/api/probe.cpp computes it.
export function fnv(bytes, h = 2166136261) {
  for (let i = 0; i < bytes.length; ++i) h = Math.imul(h ^ bytes[i], 16777619) >>> 0;
  return h >>> 0;
}
