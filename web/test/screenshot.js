// SPDX-License-Identifier: GPL-2.0-or-later
// The README's picture of the playground: the graphics example run in headless chromium.
//   node web/test/screenshot.js SITE_DIR OUT.png   (make web-screenshot)
import { openPlayground, startBrowser, startServer, stopAll } from "./browser_rig.js";

const [site, out] = process.argv.slice(2);
const { server, origin } = await startServer(site);
const { browser, profile } = await startBrowser();
try {
  const page = await browser.newPage();
  await page.setViewport({ width: 1280, height: 820 });
  await openPlayground(page, origin + "/");
  await page.select("#examples", "graphics");
  await page.select("#speed", "0");
  await page.click("#run");
  await page.waitForFunction(() => document.getElementById("state").textContent.startsWith("ended"));
  await page.screenshot({ path: out });
} finally {
  await stopAll({ server, browser, profile });
}
