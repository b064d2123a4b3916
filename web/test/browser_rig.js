// SPDX-License-Identifier: GPL-2.0-or-later
// What a browser test of the playground needs: its own static server on a free port of
// 127.0.0.1 (python3's http.server), its own headless chromium on a fresh profile, a page that
// may reach nothing beyond the server's origin, and both stopped by process id at the end.
import { spawn } from "node:child_process";
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import puppeteer from "puppeteer-core";

export const chromiumPath = process.env.TOBZ_CHROMIUM || "/usr/bin/chromium";

// Serves dir; resolves with the server's process and its origin once it listens.
export function startServer(dir) {
  return new Promise((resolve, reject) => {
    const server = spawn("python3", ["-u", "-m", "http.server", "0", "--bind", "127.0.0.1", "--directory", dir], {
      stdio: ["ignore", "pipe", "pipe"],
    });
    let seen = "";
    const timer = setTimeout(() => reject(new Error("the server did not start: " + seen)), 10000);
    server.stdout.on("data", (chunk) => {
      seen += chunk;
      const m = /port (\d+)/.exec(seen);
      if (m) {
        clearTimeout(timer);
        resolve({ server, origin: `http://127.0.0.1:${m[1]}` });
      }
    });
    server.stderr.on("data", () => {}); // the request log
    server.on("error", reject);
  });
}

export async function startBrowser() {
  const profile = mkdtempSync(join(tmpdir(), "tobz-chromium-"));
  const args = [
    "--headless",
    "--no-first-run",
    "--disable-background-networking",
    "--disable-component-update",
    "--disable-sync",
    `--user-data-dir=${profile}`,
  ];
  if (process.getuid && process.getuid() === 0) args.push("--no-sandbox");
  const browser = await puppeteer.launch({
    executablePath: chromiumPath,
    headless: true,
    args,
    ignoreDefaultArgs: ["--enable-automation"],
    pipe: true,
  });
  return { browser, profile };
}

function stopPid(child, pid) {
  try {
    if (pid) process.kill(pid, "SIGKILL");
  } catch {
    // already gone
  }
  child?.unref?.();
}

// Stops the browser and the server by process id and removes the browser's profile.
export async function stopAll({ server, browser, browserPid = browser.process()?.pid, profile }) {
  await browser.close().catch(() => {});
  stopPid(browser.process(), browserPid);
  stopPid(server, server.pid);
  rmSync(profile, { recursive: true, force: true });
}

// Runs each test with a page of its own (a fresh browser context), screenshots kept in shots;
// prints one line per test and the "N passed, N failed" line; returns the number failed.
export async function runTests(site, shots, tests) {
  const { server, origin } = await startServer(site);
  const { browser, profile } = await startBrowser();
  const browserPid = browser.process()?.pid;
  const stray = [];
  let passed = 0;
  let failed = 0;
  try {
    for (const [name, test] of tests) {
      const context = await browser.createBrowserContext();
      const page = await context.newPage();
      await page.setViewport({ width: 1280, height: 960 });
      await page.setRequestInterception(true);
      page.on("request", (request) => {
        const url = request.url();
        if (url.startsWith(origin + "/") || url.startsWith("data:") || url.startsWith("blob:")) {
          request.continue();
        } else {
          stray.push(`${name}: ${url}`);
          request.abort();
        }
      });
      const errors = [];
      page.on("pageerror", (e) => errors.push(String(e)));
      try {
        await test({ page, origin, context, stray });
        if (errors.length) throw new Error("errors in the page: " + errors.join("; "));
        console.log(`ok ${name}`);
        ++passed;
      } catch (e) {
        console.log(`FAILED ${name}: ${e.stack || e}`);
        ++failed;
      }
      await page.screenshot({ path: join(shots, `${name}.png`) }).catch(() => {});
      await context.close();
    }
  } finally {
    await stopAll({ server, browser, browserPid, profile });
  }
  console.log(`${passed} passed, ${failed} failed`);
  return failed;
}

export async function openPlayground(page, url) {
  await page.goto(url, { waitUntil: "load" });
  await page.waitForSelector("body[data-ready=true]", { timeout: 20000 });
}

export function assert(condition, message) {
  if (!condition) throw new Error(message);
}
