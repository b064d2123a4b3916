// SPDX-License-Identifier: GPL-2.0-or-later
// "tobz: compile <file>": runs tobz --warn on a source, its errors, warnings and notes read by
// the problem matchers of package.json.
const vscode = require("vscode");

const matchers = ["$tobz", "$tobz-file"];

function taskFor(file, definition) {
  const compiler = vscode.workspace.getConfiguration("tobz").get("compilerPath", "tobz");
  const task = new vscode.Task(
    definition || { type: "tobz", file },
    vscode.TaskScope.Workspace,
    `compile ${file}`,
    "tobz",
    new vscode.ProcessExecution(compiler, ["--warn", "--", file]),
    matchers
  );
  task.group = vscode.TaskGroup.Build;
  return task;
}

function register(context) {
  context.subscriptions.push(
    vscode.tasks.registerTaskProvider("tobz", {
      provideTasks() {
        const editor = vscode.window.activeTextEditor;
        if (!editor || editor.document.languageId !== "tobz") return [];
        return [taskFor(vscode.workspace.asRelativePath(editor.document.uri, false))];
      },
      resolveTask(task) {
        const file = task.definition.file;
        return file ? taskFor(file, task.definition) : undefined;
      },
    })
  );
}

module.exports = { register };
