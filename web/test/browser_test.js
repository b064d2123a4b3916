// SPDX-License-Identifier: GPL-2.0-or-later
// The playground in headless chromium, used as a person uses it: typing, clicking, keys on the
// display. Each run starts its own server and browser (browser_rig.js) and checks the page
// against the native commands.
//   node web/test/browser_test.js --site DIR --bin DIR --examples DIR --work DIR
// --bin holds tobz (driver/tobz), tobz-sim (sim/tobz-sim) and the probe, as in a build folder.
import { execFileSync } from "node:child_process";
import { existsSync, mkdirSync, readFileSync, writeFileSync } from "node:fs";
import { join, resolve } from "node:path";

const args = {};
for (let i = 2; i < process.argv.length; i += 2) args[process.argv[i].slice(2)] = process.argv[i + 1];

// Without the site, chromium or the npm packages there is nothing to test with: skipped (77).
function skip(why) {
  console.log(`browser tests skipped: ${why}`);
  process.exit(77);
}
if (!existsSync(join(args.site, "tobz_web.wasm"))) skip(`${args.site} is not built (make web)`);
const rig = await import("./browser_rig.js").catch((e) => skip(`no puppeteer-core (npm ci in web/): ${e.message}`));
if (!existsSync(rig.chromiumPath)) skip(`no ${rig.chromiumPath}`);
const { assert, openPlayground, runTests } = rig;
const work = args.work;
mkdirSync(work, { recursive: true });
const tobzBin = join(args.bin, "driver", "tobz");
const simBin = join(args.bin, "sim", "tobz-sim");
const probeBin = join(args.bin, "playground", "tobz_playground_probe");

// The native run: tobz, then tobz-sim --png (with a key script if given); the PNG's bytes.
function nativePng(name, source, keys) {
  const bas = join(work, `${name}.bas`);
  writeFileSync(bas, source);
  execFileSync(tobzBin, [bas]);
  const png = join(work, `${name}.native.png`);
  const keyArgs = keys ? ["--keys", keys] : [];
  execFileSync(simBin, ["--quiet", "--png", png, ...keyArgs, join(work, `${name}.ihx`)]);
  return readFileSync(png);
}

// The first message line of `tobz` for a source that does not compile.
function nativeError(source) {
  const bas = join(work, "prog.bas");
  writeFileSync(bas, source);
  try {
    execFileSync(resolve(tobzBin), ["prog.bas"], { cwd: work, stdio: ["ignore", "pipe", "pipe"] });
  } catch (e) {
    return String(e.stderr).split("\n")[0];
  }
  throw new Error("the program compiled");
}

// Pixels of the display canvas that differ from the PNG's, or a size mismatch.
async function differingPixels(page, png) {
  return page.evaluate(async (b64) => {
    const blob = await (await fetch("data:image/png;base64," + b64)).blob();
    const bitmap = await createImageBitmap(blob, { colorSpaceConversion: "none", premultiplyAlpha: "none" });
    const canvas = document.getElementById("display");
    if (bitmap.width !== canvas.width || bitmap.height !== canvas.height)
      return `size ${canvas.width}x${canvas.height}, the PNG ${bitmap.width}x${bitmap.height}`;
    const off = new OffscreenCanvas(bitmap.width, bitmap.height);
    const c = off.getContext("2d");
    c.drawImage(bitmap, 0, 0);
    const want = c.getImageData(0, 0, bitmap.width, bitmap.height).data;
    const got = canvas.getContext("2d").getImageData(0, 0, canvas.width, canvas.height).data;
    let differ = 0;
    for (let i = 0; i < want.length; i += 4)
      if (want[i] !== got[i] || want[i + 1] !== got[i + 1] || want[i + 2] !== got[i + 2]) ++differ;
    const shown = canvas.getBoundingClientRect();
    if (Math.round(shown.width * devicePixelRatio) !== canvas.width) return `shown at ${shown.width} px wide`;
    return differ;
  }, png.toString("base64"));
}

async function replaceSource(page, text) {
  await page.click("#editor .cm-content");
  await page.keyboard.down("Control");
  await page.keyboard.press("a");
  await page.keyboard.up("Control");
  await page.keyboard.press("Backspace");
  await page.keyboard.type(text);
}

const stateText = (page) => page.$eval("#state", (e) => e.textContent);

async function waitForState(page, prefix, timeout = 30000) {
  await page.waitForFunction((p) => document.getElementById("state").textContent.startsWith(p), { timeout }, prefix);
}

async function chooseExample(page, name) {
  await page.select("#examples", name);
}

const typed = '10 REM TYPED IN THE PAGE\n20 "HELLO FROM THE PAGE"\n30 CURSOR 120: PRINT 6*7\n40 TRON 100,10: TRON 101,11\n';

const tests = [
  [
    "typed_program_draws_the_native_picture",
    async ({ page, origin }) => {
      await openPlayground(page, origin + "/");
      await replaceSource(page, typed);
      await page.click("#run");
      await waitForState(page, "ended");
      assert((await stateText(page)).includes("returned to the system"), await stateText(page));
      const source = await page.evaluate(() => tobz.page.source());
      assert(source === typed, `the editor holds ${JSON.stringify(source)}`);
      const native = nativePng("typed", typed);
      const differ = await differingPixels(page, native);
      assert(differ === 0, `${differ} pixels differ from tobz-sim --png`);
      const download = Buffer.from(await page.evaluate(() => Array.from(tobz.engine.png())));
      assert(download.equals(native), "the PNG download differs from the file tobz-sim --png writes");
    },
  ],
  [
    "a_key_reading_example_plays_with_real_keys",
    async ({ page, origin }) => {
      await openPlayground(page, origin + "/");
      await chooseExample(page, "guess");
      await page.click("#run");
      const focused = await page.evaluate(() => document.activeElement.id);
      assert(focused === "display", `the focus is on ${focused}`);
      assert((await page.$eval("#display-box", (e) => e.className)).includes("focused"), "the display shows no focus");
      for (const key of "5075889497") {
        await waitForState(page, "waiting for a key");
        assert((await page.$eval("#display-box", (e) => e.className)).includes("waiting"), "no waiting mark");
        await page.keyboard.press(key, { delay: 30 });
      }
      await waitForState(page, "ended");
      const source = readFileSync(join(args.examples, "guess.bas"), "utf8");
      const differ = await differingPixels(page, nativePng("guess", source, join(args.examples, "guess.keys")));
      assert(differ === 0, `${differ} pixels differ from tobz-sim --png --keys guess.keys`);
      const profile = await page.$eval("#profile", (e) => e.textContent);
      assert(profile.includes("GOSUB #D"), "no profile after the run: " + profile.slice(0, 200));
      await page.keyboard.press("Escape");
      const back = await page.evaluate(() => document.activeElement.closest("#editor") !== null);
      assert(back, "Escape did not return the focus to the editor");
    },
  ],
  [
    "an_error_is_marked_where_the_command_reports_it",
    async ({ page, origin }) => {
      await openPlayground(page, origin + "/");
      const broken = '10 PRINT "A"\n20 X=1+\n30 END\n';
      await replaceSource(page, broken);
      // An error past the line's last character is marked as a point, any other as a range.
      const mark = ".cm-lintRange-error, .cm-lintPoint-error";
      await page.waitForSelector(mark, { timeout: 5000 });
      const first = nativeError(broken);
      const [, line, column] = /^prog\.bas:(\d+):(\d+):/.exec(first);
      const marked = await page.evaluate((selector) => {
        const view = tobz.page.editor;
        const range = document.querySelector(selector);
        const pos = view.posAtDOM(range, 0);
        const l = view.state.doc.lineAt(pos);
        return { line: l.number, column: pos - l.from + 1, message: document.getElementById("messages").textContent };
      }, mark);
      assert(marked.line === Number(line) && marked.column === Number(column),
        `marked at ${marked.line}:${marked.column}, the command says ${line}:${column}`);
      assert(marked.message.includes(first), `the messages lack ${first}`);
    },
  ],
  [
    "a_shared_link_restores_the_program",
    async ({ page, origin, context }) => {
      await openPlayground(page, origin + "/");
      const program = '10 REM SHARED ÄND BACK\n20 "SHARED": BEEP 1\n';
      await replaceSource(page, program);
      await page.select("#model", "2");
      await page.click("#share");
      await page.waitForFunction(() => document.getElementById("share-link").value.includes("#v1,"));
      const link = await page.$eval("#share-link", (e) => e.value);
      assert(link.startsWith(origin + "/#v1,"), link);
      const other = await context.browser().createBrowserContext();
      const fresh = await other.newPage();
      await openPlayground(fresh, link);
      const got = await fresh.evaluate(() => [tobz.page.source(), document.getElementById("model").value]);
      await other.close();
      assert(got[0] === program, `the link gave ${JSON.stringify(got[0])}`);
      assert(got[1] === "2", `the link gave model ${got[1]}`);
    },
  ],
  [
    "the_speaker_sounds_every_edge_of_the_native_run",
    async ({ page, origin }) => {
      await openPlayground(page, origin + "/");
      await chooseExample(page, "tune");
      await page.select("#speed", "4");
      await page.click("#run");
      await waitForState(page, "ended", 60000);
      const probe = execFileSync(probeBin, [join(args.examples, "tune.bas")], { encoding: "utf8" });
      const native = Number(/^edges: (\d+)/m.exec(probe)[1]);
      const heard = await page.evaluate(() => [tobz.page.speaker.context.state, tobz.page.speaker.edgesReceived]);
      assert(heard[0] === "running", `the AudioContext is ${heard[0]}`);
      assert(native > 0 && heard[1] === native, `${heard[1]} edges reached the speaker, the native run makes ${native}`);
      const wav = join(work, "tune.native.wav");
      nativePng("tune", readFileSync(join(args.examples, "tune.bas"), "utf8"));
      execFileSync(simBin, ["--quiet", "--wav", wav, join(work, "tune.ihx")]);
      const download = Buffer.from(await page.evaluate(() => Array.from(tobz.engine.wav())));
      assert(download.equals(readFileSync(wav)), "the WAV download differs from the file tobz-sim --wav writes");
    },
  ],
  [
    "nothing_is_requested_beyond_the_origin",
    async ({ page, origin, stray }) => {
      await openPlayground(page, origin + "/");
      await chooseExample(page, "catch");
      await page.click("#run");
      await page.click("#share");
      await page.click("#stop");
      await page.evaluate(() => document.fonts.ready);
      assert(stray.length === 0, "requests beyond the origin: " + stray.join(", "));
    },
  ],
];

const chosen = args.only ? tests.filter(([name]) => name.includes(args.only)) : tests;
const failed = await runTests(args.site, work, chosen);
process.exit(failed ? 1 : 0);
