// SPDX-License-Identifier: GPL-2.0-or-later
// The playground page: the editor compiles as you type, Run starts the image on the simulator in
// slices paced by the animation frames, the display takes keys when it has the focus.
import { EditorState, StateEffect, StateField } from "@codemirror/state";
import { EditorView, Decoration, keymap, lineNumbers, drawSelection } from "@codemirror/view";
import { defaultKeymap, history, historyKeymap } from "@codemirror/commands";
import { lintGutter, setDiagnostics } from "@codemirror/lint";
import { examples } from "tobz:examples";
import { createEngine, RUNNING, KEY_WAIT, ENDED, CONTROLS } from "./engine.js";
import { tobz } from "./highlight.js";
import { fragmentOf, programOf, maxLinkLength } from "./share.js";
import { Speaker } from "./speaker.js";

const $ = (id) => document.getElementById(id);
const storageKey = "tobz-playground";
const maxSlice = 2_000_000; // T-states in one slice at most, so a frame stays short

// --- the engine --------------------------------------------------------------------------------

async function loadEngine() {
  const wasm = await globalThis.tobzWasm;
  performance.mark("wasm compiled");
  const engine = await createEngine(globalThis.TobzModule, wasm);
  performance.mark("engine ready");
  return engine;
}

// --- the editor --------------------------------------------------------------------------------

const setRunningLine = StateEffect.define();
const runningLine = StateField.define({
  create: () => Decoration.none,
  update(decorations, tr) {
    for (const e of tr.effects)
      if (e.is(setRunningLine)) {
        if (e.value <= 0 || e.value > tr.state.doc.lines) return Decoration.none;
        const line = tr.state.doc.line(e.value);
        return Decoration.set([Decoration.line({ class: "cm-running-line" }).range(line.from)]);
      }
    return decorations.map(tr.changes);
  },
  provide: (f) => EditorView.decorations.from(f),
});

function makeEditor(doc, onChange) {
  return new EditorView({
    parent: $("editor"),
    state: EditorState.create({
      doc,
      extensions: [
        lineNumbers(),
        history(),
        drawSelection(),
        tobz,
        lintGutter(),
        runningLine,
        keymap.of([
          { key: "Mod-Enter", run: () => (page.run(), true) },
          ...defaultKeymap,
          ...historyKeymap,
        ]),
        EditorView.updateListener.of((u) => u.docChanged && onChange()),
      ],
    }),
  });
}

// Diagnostics at the places of the compiler's messages, with their lines as printed.
function diagnostics(doc, marks) {
  return marks.map((m) => {
    const line = doc.line(Math.min(Math.max(m.line, 1), doc.lines));
    const from = Math.min(line.from + Math.max(m.column - 1, 0), line.to);
    return { from, to: Math.min(from + 1, line.to), severity: m.severity, message: m.text };
  });
}

// --- the page ----------------------------------------------------------------------------------

class Page {
  constructor(engine) {
    this.engine = engine;
    this.canvas = $("display");
    this.scale = engine.defaultScale;
    const { width, height } = engine.pictureSize(this.scale);
    this.canvas.width = width;
    this.canvas.height = height;
    this.context2d = this.canvas.getContext("2d");
    this.image = this.context2d.createImageData(width, height);
    this.running = false;
    this.speaker = null;
    this.held = new Map(); // KeyboardEvent.code -> machine key code
    this.compiled = null;
    this.name = "prog";
    this.frames = 0;
  }

  start(source, model) {
    $("model").value = String(model);
    this.editor = makeEditor(source, () => this.changed());
    performance.mark("editor made");
    this.fillExamples();
    this.wire();
    this.compile();
    performance.mark("compiled");
    this.draw();
    performance.mark("drawn");
    this.showFocus(false);
  }

  // --- compiling ---

  source() {
    return this.editor.state.doc.toString();
  }

  changed() {
    clearTimeout(this.timer);
    this.timer = setTimeout(() => this.compile(), 120);
    if ($("examples").value && this.source() !== this.exampleSource) $("examples").value = "";
  }

  compile() {
    clearTimeout(this.timer);
    const started = performance.now();
    const c = this.engine.compile(this.source(), `${this.name}.bas`);
    this.compileMs = performance.now() - started;
    this.compiled = c;
    this.editor.dispatch(setDiagnostics(this.editor.state, diagnostics(this.editor.state.doc, c.marks)));
    $("messages").textContent = c.messages || c.out;
    if (c.status === 0 || c.listing) this.showListing(c.listing);
    this.save();
    return c;
  }

  showListing(listing) {
    const pre = $("listing");
    pre.textContent = "";
    this.listingRows = new Map(); // source line -> [first, last] rows of its code
    const rows = listing.split("\n");
    let comment = -1;
    rows.forEach((text, i) => {
      const span = document.createElement("span");
      span.textContent = text + "\n";
      pre.appendChild(span);
      if (text.startsWith("; ")) comment = i;
      const top = /^line(\d+)_top:/.exec(text);
      if (top) this.listingRows.set(Number(top[1]), [comment >= 0 ? comment : i, i]);
      const last = /^line(\d+)_last:/.exec(text);
      if (last && this.listingRows.has(Number(last[1]))) this.listingRows.get(Number(last[1]))[1] = i;
    });
    // The CommonModule's bytes come first; the program's own code is what a reader looks for.
    const first = [...this.listingRows.values()][0];
    if (first) pre.scrollTop = pre.children[first[0]].offsetTop - pre.offsetTop;
  }

  save() {
    try {
      localStorage.setItem(storageKey, JSON.stringify({ source: this.source(), model: this.model() }));
    } catch {
      // storage may be off or full: the program then lives only in the page
    }
  }

  model() {
    return Number($("model").value);
  }

  // --- running ---

  run() {
    const c = this.compile();
    if (c.status !== 0) {
      $("state").textContent = "not running: the program does not compile";
      return false;
    }
    if (!this.speaker) this.speaker = new Speaker(this.engine.clockHz);
    this.speaker.resume();
    this.engine.reset(this.model(), 0, $("profile-on").checked);
    this.speaker.restart(0);
    this.speaker.edgesReceived = 0;
    $("profile").textContent = "";
    this.setRunning(true);
    this.canvas.focus();
    return true;
  }

  setRunning(on) {
    this.running = on;
    $("run").textContent = on ? "Restart" : "Run";
    $("stop").disabled = !on;
    $("break").disabled = !on;
    $("reset").disabled = !this.compiled || this.compiled.status !== 0;
    if (on) {
      this.last = performance.now();
      requestAnimationFrame((t) => this.frame(t));
    }
  }

  // F8 as in tobz-sim --live: the run holds still, and goes on at the next F8.
  pause() {
    if (this.running) {
      this.setRunning(false);
      this.paused = true;
      $("stop").disabled = false;
      $("state").textContent = "paused (F8 goes on)";
    } else if (this.paused) {
      this.paused = false;
      this.setRunning(true);
    }
  }

  stop() {
    const was = this.running || this.paused;
    this.paused = false;
    if (this.running) this.setRunning(false);
    $("stop").disabled = true;
    if (was) this.finish("stopped");
  }

  frame(now) {
    if (!this.running) return;
    const speed = Number($("speed").value);
    const elapsed = Math.min(now - this.last, 100);
    this.last = now;
    let state;
    if (speed > 0) {
      state = this.engine.run(Math.min(maxSlice, (this.engine.clockHz * speed * elapsed) / 1000));
    } else {
      const until = performance.now() + 12;
      do state = this.engine.run(maxSlice / 4);
      while (state === RUNNING && performance.now() < until);
    }
    this.speaker.feed(this.engine.takeEdges(), this.engine.tstates(), speed);
    this.draw();
    this.showStatus(state);
    ++this.frames;
    if (state === ENDED) {
      this.setRunning(false);
      this.finish(this.engine.endText());
      return;
    }
    requestAnimationFrame((t) => this.frame(t));
  }

  finish(how) {
    $("state").textContent = `ended: ${how}`;
    $("state").classList.remove("waiting");
    $("display-box").classList.remove("waiting");
    $("profile").textContent = $("profile-on").checked
      ? this.engine.profile()
      : "(Profile was off for this run.)";
  }

  draw() {
    this.image.data.set(this.engine.picture(this.scale));
    this.context2d.putImageData(this.image, 0, 0);
  }

  showStatus(state) {
    const waiting = state === KEY_WAIT;
    $("state").textContent = waiting ? "waiting for a key" : "running";
    $("state").classList.toggle("waiting", waiting);
    $("display-box").classList.toggle("waiting", waiting);
    $("tstates").textContent = `T-states: ${this.engine.tstates()}`;
    const line = this.engine.sourceLine();
    if (line !== this.shownLine) this.showLine(line);
  }

  showLine(line) {
    this.shownLine = line;
    const doc = this.editor.state.doc;
    $("running-line").textContent =
      line > 0 && line <= doc.lines ? `line ${line}: ${doc.line(line).text}` : "";
    this.editor.dispatch({ effects: setRunningLine.of(line) });
    for (const el of $("listing").querySelectorAll(".running")) el.classList.remove("running");
    const rows = this.listingRows?.get(line);
    if (!rows) return;
    const spans = $("listing").children;
    for (let i = rows[0]; i <= rows[1] && i < spans.length; ++i) spans[i].classList.add("running");
    spans[rows[0]].scrollIntoView({ block: "nearest" });
  }

  // --- keys on the display ---

  // The name of a PC key in tobz-sim --live's key map: a character, or the map's own names.
  keyName(e) {
    if (e.key.length === 1) return e.key;
    const names = { ArrowUp: "Up", ArrowDown: "Down", ArrowLeft: "Left", ArrowRight: "Right" };
    return names[e.key] ?? e.key;
  }

  keyDown(e) {
    if (e.key === "Escape") {
      this.editor.focus();
      return e.preventDefault();
    }
    if (e.ctrlKey || e.metaKey || e.altKey) return;
    if (this.held.has(e.code)) return e.preventDefault(); // auto-repeat: the key is still down
    const name = this.keyName(e);
    const meaning = this.engine.pcKeyDown(name);
    if (meaning === CONTROLS.unknown) return;
    e.preventDefault();
    if (meaning === CONTROLS.none) this.held.set(e.code, name);
    if (meaning === CONTROLS.reset) this.run();
    if (meaning === CONTROLS.pause) this.pause();
    if (meaning === CONTROLS.quit) this.stop();
    if (meaning === CONTROLS.screenshot) this.download("png");
  }

  keyUp(e) {
    const name = this.held.get(e.code);
    if (name === undefined) return;
    this.held.delete(e.code);
    this.engine.pcKeyUp(name);
    e.preventDefault();
  }

  letGo() {
    for (const name of this.held.values()) this.engine.pcKeyUp(name);
    this.held.clear();
  }

  showFocus(on) {
    $("display-box").classList.toggle("focused", on);
    $("focus-hint").textContent = on
      ? "The display has the keyboard: keys go to the machine as in tobz-sim --live (F9 is BREAK, F7 reset, F8 pause). Escape returns to the editor."
      : "The editor has the keyboard. Click the display or press Tab to type on the machine.";
  }

  // --- examples, sharing, downloads ---

  fillExamples() {
    for (const ex of examples) {
      const option = document.createElement("option");
      option.value = ex.name;
      option.textContent = `${ex.name}: ${ex.title}`;
      $("examples").appendChild(option);
    }
  }

  load(source, name = "prog") {
    this.stop();
    this.name = name;
    this.editor.dispatch({ changes: { from: 0, to: this.editor.state.doc.length, insert: source } });
    this.compile();
  }

  async share() {
    const fragment = await fragmentOf(this.source(), this.model());
    const box = $("share-text");
    box.hidden = false;
    if (!fragment) {
      $("share-link").value = `This program is too long for a link (over ${maxLinkLength} characters): download the .bas instead.`;
      return null;
    }
    const link = location.href.replace(/#.*$/, "") + fragment;
    window.history.replaceState(null, "", fragment);
    $("share-link").value = link;
    $("share-link").select();
    return link;
  }

  download(kind) {
    const c = this.compiled;
    const files = {
      bas: () => [this.source(), "text/plain"],
      asm: () => c?.listing && [c.listing, "text/plain"],
      ihx: () => c?.hex && [c.hex, "text/plain"],
      png: () => [this.engine.png(this.scale), "image/png"],
      wav: () => [this.engine.wav(), "audio/wav"],
    };
    const file = files[kind]();
    if (!file || !file[0]) return;
    const a = document.createElement("a");
    a.href = URL.createObjectURL(new Blob([file[0]], { type: file[1] }));
    a.download = `${this.name}.${kind}`;
    a.click();
    setTimeout(() => URL.revokeObjectURL(a.href), 1000);
  }

  wire() {
    $("run").onclick = () => this.run();
    $("stop").onclick = () => this.stop();
    $("reset").onclick = () => this.run();
    $("break").onclick = () => {
      this.engine.pressBreak();
      this.canvas.focus();
    };
    $("share").onclick = () => this.share();
    $("model").onchange = () => this.save();
    $("examples").onchange = () => {
      const ex = examples.find((x) => x.name === $("examples").value);
      if (!ex) return;
      this.exampleSource = ex.source;
      this.load(ex.source, ex.name);
      $("examples").value = ex.name;
    };
    for (const b of document.querySelectorAll("[data-download]"))
      b.onclick = () => this.download(b.dataset.download);
    this.canvas.addEventListener("keydown", (e) => this.keyDown(e));
    this.canvas.addEventListener("keyup", (e) => this.keyUp(e));
    this.canvas.addEventListener("focus", () => this.showFocus(true));
    this.canvas.addEventListener("blur", () => {
      this.letGo();
      this.showFocus(false);
    });
    this.canvas.addEventListener("mousedown", () => this.canvas.focus());
    window.addEventListener("hashchange", () => this.openFragment());
  }

  async openFragment() {
    const program = location.hash.startsWith("#v") ? await programOf(location.hash) : null;
    if (!program) return false;
    $("model").value = String(program.model);
    this.load(program.source);
    return true;
  }
}

// The program to start with: a shared link, else the last one kept, else the first example.
async function firstProgram() {
  if (location.hash.startsWith("#v")) {
    const program = await programOf(location.hash);
    if (program) return program;
  }
  try {
    const kept = JSON.parse(localStorage.getItem(storageKey) ?? "null");
    if (kept && typeof kept.source === "string") return { source: kept.source, model: kept.model ?? 0 };
  } catch {
    // nothing kept
  }
  const hello = examples.find((x) => x.name === "hello") ?? examples[0];
  return { source: hello.source, model: 0 };
}

performance.mark("script started");
let page;
const [engine, program] = await Promise.all([loadEngine(), firstProgram()]);
page = new Page(engine);
page.start(program.source, program.model);
// For the tests and the benchmark, which drive the page as a person would and read back here.
globalThis.tobz = { page, engine, examples, firstFrame: performance.now() };
document.body.dataset.ready = "true";
