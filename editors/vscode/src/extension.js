// SPDX-License-Identifier: GPL-2.0-or-later
// The extension: the language client for tobz-lsp, the build task for tobz and the debugger
// (tobz-sim --dap). Each feature is a module with its own start.
const languageClient = require("./language_client");
const buildTask = require("./build_task");
const debuggerSupport = require("./debugger");

function activate(context) {
  buildTask.register(context);
  debuggerSupport.register(context);
  languageClient.start(context);
}

function deactivate() {
  return languageClient.stop();
}

module.exports = { activate, deactivate };
