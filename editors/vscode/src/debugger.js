// SPDX-License-Identifier: GPL-2.0-or-later
// The debugger: VS Code starts `tobz-sim --dap` and speaks the Debug Adapter Protocol with it over
// stdio. Everything the debugger does happens in tobz-sim; this only names the program and fills
// a launch configuration for a .bas file that has none.
const vscode = require("vscode");

function simulator() {
  return vscode.workspace.getConfiguration("tobz").get("simulatorPath", "tobz-sim");
}

const adapterFactory = {
  createDebugAdapterDescriptor() {
    return new vscode.DebugAdapterExecutable(simulator(), ["--dap"]);
  },
};

const configurationProvider = {
  // F5 on a .bas file without a launch.json debugs that file.
  resolveDebugConfiguration(folder, config) {
    if (!config.type && !config.request && !config.name) {
      const editor = vscode.window.activeTextEditor;
      if (!editor || editor.document.languageId !== "tobz") return config;
      config.type = "tobz";
      config.request = "launch";
      config.name = "Debug this program";
      config.program = "${file}";
      config.stopOnEntry = true;
    }
    if (!config.program) {
      vscode.window.showErrorMessage("tobz: the launch configuration names no program");
      return undefined;
    }
    return config;
  },
};

function register(context) {
  context.subscriptions.push(
    vscode.debug.registerDebugAdapterDescriptorFactory("tobz", adapterFactory),
    vscode.debug.registerDebugConfigurationProvider("tobz", configurationProvider)
  );
}

module.exports = { register };
