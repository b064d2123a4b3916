// SPDX-License-Identifier: GPL-2.0-or-later
// The extension: the language client for tobz-lsp and the build task for tobz. Each feature is a
// module with its own start; a debugger joins the same way (src/debugger.js, and its contribution
// in package.json).
const languageClient = require("./language_client");
const buildTask = require("./build_task");

function activate(context) {
  buildTask.register(context);
  languageClient.start(context);
}

function deactivate() {
  return languageClient.stop();
}

module.exports = { activate, deactivate };
