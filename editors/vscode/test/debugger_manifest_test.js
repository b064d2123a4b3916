// SPDX-License-Identifier: GPL-2.0-or-later
// The debugger contribution agrees with the adapter: every launch attribute the manifest offers is
// one that tobz-sim --dap reads, every one it reads is offered, and the snippets use only those.
// Usage: node debugger_manifest_test.js <sim/debug/dap.cpp>
const fs = require("fs");
const path = require("path");

const manifest = JSON.parse(fs.readFileSync(path.join(__dirname, "..", "package.json"), "utf8"));
const adapter = fs.readFileSync(process.argv[2], "utf8");
let failures = 0;
function check(ok, what) {
  if (ok) return;
  console.error("debugger_manifest_test: " + what);
  failures += 1;
}

const debuggers = manifest.contributes.debuggers || [];
check(debuggers.length === 1 && debuggers[0].type === "tobz", "one debugger of type tobz");
const offered = Object.keys(debuggers[0].configurationAttributes.launch.properties);
// The launch request's attributes, as launch() reads them from `args`.
const read = new Set();
const launch = adapter.slice(adapter.indexOf("void DapServer::launch"), adapter.indexOf("void DapServer::set_breakpoints"));
for (const m of launch.matchAll(/args\.(?:value|contains|at)\("([A-Za-z]+)"/g)) read.add(m[1]);
for (const name of offered) check(read.has(name), `the manifest offers "${name}", which the adapter does not read`);
for (const name of read) check(offered.includes(name), `the adapter reads "${name}", which the manifest does not offer`);
for (const snippet of debuggers[0].configurationSnippets)
  for (const key of Object.keys(snippet.body))
    check(["type", "request", "name"].includes(key) || offered.includes(key), `snippet "${snippet.label}" sets "${key}"`);
check((manifest.activationEvents || []).includes("onDebugResolve:tobz"), "the debugger activates the extension");
const source = fs.readFileSync(path.join(__dirname, "..", "src", "debugger.js"), "utf8");
check(source.includes('"--dap"'), "the extension starts tobz-sim --dap");
process.exit(failures ? 1 : 0);
