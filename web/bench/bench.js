// SPDX-License-Identifier: GPL-2.0-or-later
// The playground's benchmark, run on demand (make web-bench), never as a test: the simulator in
// chromium against tobz-sim on the same images, the page's load to the first frame of hello, and
// compiling the 8-fold bench program in the page. Prints a Markdown report.
//   node web/bench/bench.js --site DIR --bin BUILD --programs bench/programs --work DIR
import { execFileSync, spawnSync } from "node:child_process";
import { mkdirSync, readFileSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { openPlayground, startBrowser, startServer, stopAll } from "../test/browser_rig.js";

const args = {};
for (let i = 2; i < process.argv.length; i += 2) args[process.argv[i].slice(2)] = process.argv[i + 1];
mkdirSync(args.work, { recursive: true });
const bin = (p) => join(args.bin, p);
const tstates = 200_000_000;
const runs = 5;
const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const min = (xs) => Math.min(...xs);

// tobz-sim's wall time for the same run, as a process; its start is a millisecond or two.
function nativeSeconds(image, extra = []) {
  const times = [];
  for (let i = 0; i < runs; ++i) {
    const start = process.hrtime.bigint();
    spawnSync(bin("sim/tobz-sim"), ["--limit", String(tstates), "--quiet", ...extra, image]);
    times.push(Number(process.hrtime.bigint() - start) / 1e9);
  }
  return times;
}

function compiled(name, source) {
  const bas = join(args.work, `${name}.bas`);
  writeFileSync(bas, source);
  execFileSync(bin("driver/tobz"), [bas]);
  return join(args.work, `${name}.ihx`);
}

const { server, origin } = await startServer(args.site);
const { browser, profile } = await startBrowser();
const report = [];
try {
  const context = await browser.createBrowserContext();
  const page = await context.newPage();
  await openPlayground(page, origin + "/");

  report.push("## The simulator in chromium against tobz-sim (the same image, the same T-states)\n");
  report.push(`${tstates} T-states a run, ${runs} runs, median [min] seconds; chromium ${await browser.version()}\n`);
  report.push("| program | profile | tobz-sim s | page s | page / native speed (minima) |");
  report.push("|---|---|---|---|---|");
  for (const file of ["loop.bas", "draw.bas"]) {
    const source = readFileSync(join(args.programs, file), "utf8");
    const image = compiled(file.replace(".bas", ""), source);
    for (const profile of [false, true]) {
      const native = nativeSeconds(image, profile ? ["--profile"] : ["--no-listing"]);
      const inPage = await page.evaluate(
        (src, t, n, prof) => {
          const e = tobz.engine;
          e.compile(src, "bench.bas");
          const times = [];
          for (let i = 0; i < n; ++i) {
            e.reset(0, t, prof);
            const start = performance.now();
            while (e.run(50_000_000) === 0);
            times.push((performance.now() - start) / 1000);
          }
          return times;
        },
        source, tstates, runs, profile,
      );
      const ratio = min(native) / min(inPage);
      report.push(
        `| ${file} | ${profile ? "on" : "off"} | ${median(native).toFixed(3)} [${min(native).toFixed(3)}] | ` +
          `${median(inPage).toFixed(3)} [${min(inPage).toFixed(3)}] | ${(ratio * 100).toFixed(0)}% ${ratio >= 0.5 ? "(≥ 50%: met)" : "(MISSED)"} |`,
      );
    }
  }

  // A fresh context each time: nothing cached, no program kept; hello is the first program.
  const loads = [];
  const hello = [];
  for (let i = 0; i < runs; ++i) {
    const c = await browser.createBrowserContext();
    const p = await c.newPage();
    await openPlayground(p, origin + "/");
    const [first, shown] = await p.evaluate(async () => {
      const firstFrame = tobz.firstFrame;
      document.getElementById("speed").value = "0";
      tobz.page.run();
      while (tobz.page.running) await new Promise((r) => requestAnimationFrame(r));
      return [firstFrame, performance.now()];
    });
    loads.push(first);
    hello.push(shown);
    await c.close();
  }
  report.push("\n## Page load (a fresh profile each time, local server)\n");
  report.push("| from navigation to | median ms | min ms | under 300 ms |");
  report.push("|---|---|---|---|");
  const met = (xs) => (median(xs) < 300 ? "met" : "MISSED");
  report.push(`| the first frame of the display (hello in the editor, compiled) | ${median(loads).toFixed(0)} | ${min(loads).toFixed(0)} | ${met(loads)} |`);
  report.push(`| hello's display after its run (as fast as it goes) | ${median(hello).toFixed(0)} | ${min(hello).toFixed(0)} | ${met(hello)} |`);

  // The 8-fold program of make bench: the largest multiple of 8 blocks that still compiles.
  let source = null;
  let blocks = 0;
  for (let b = 88; b >= 8 && !source; b -= 8) {
    const text = execFileSync(bin("bench/tobz_bench_gen"), [String(b)], { encoding: "utf8" });
    if (await page.evaluate((s) => tobz.engine.compile(s).status === 0, text)) [source, blocks] = [text, b];
  }
  const times = await page.evaluate((s) => {
    const t = [];
    for (let i = 0; i < 21; ++i) {
      const start = performance.now();
      tobz.engine.compile(s, "bench.bas");
      t.push(performance.now() - start);
    }
    return t;
  }, source);
  report.push("\n## Compiling in the page\n");
  report.push(`| program | lines | median ms | min ms | under 10 ms |`);
  report.push("|---|---|---|---|---|");
  report.push(`| ${blocks} blocks (the 8-fold bench program) | ${source.split("\n").length - 1} | ${median(times).toFixed(2)} | ${min(times).toFixed(2)} | ${median(times) < 10 ? "met" : "MISSED"} |`);
  report.push("\n## Page weight\n\n```\n" + readFileSync(join(args.site, "weight.txt"), "utf8") + "```");
} finally {
  await stopAll({ server, browser, profile });
}
console.log(report.join("\n"));
