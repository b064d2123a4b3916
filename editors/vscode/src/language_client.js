// SPDX-License-Identifier: GPL-2.0-or-later
// Starts tobz-lsp over standard input and output for the tobz documents.
const vscode = require("vscode");
const { LanguageClient, TransportKind } = require("vscode-languageclient/node");

let client;

function start(context) {
  const command = vscode.workspace.getConfiguration("tobz").get("serverPath", "tobz-lsp");
  const server = { command, transport: TransportKind.stdio };
  client = new LanguageClient(
    "tobz",
    "tobz BASIC",
    { run: server, debug: server },
    { documentSelector: [{ language: "tobz" }] }
  );
  context.subscriptions.push(client);
  return client.start().catch((error) => {
    vscode.window.showWarningMessage(
      `tobz: cannot start the language server "${command}" (${error.message}); set tobz.serverPath`
    );
  });
}

function stop() {
  return client ? client.stop() : undefined;
}

module.exports = { start, stop };
