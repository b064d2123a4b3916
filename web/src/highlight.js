// SPDX-License-Identifier: GPL-2.0-or-later
// The dialect for CodeMirror: its words come from the compiler's keyword tables (the module
// tobz:keywords, which tobz_grammar_gen --js writes when the site is built).
import { StreamLanguage, HighlightStyle, syntaxHighlighting } from "@codemirror/language";
import { tags } from "@lezer/highlight";
import { control, statements, functions, operators } from "tobz:keywords";

// Longest first across the groups: the compiler reads a keyword as the longest word that fits.
const words = [
  ...control.map((w) => [w, "keyword"]),
  ...statements.map((w) => [w, "keyword"]),
  ...functions.map((w) => [w, "typeName"]),
  ...operators.map((w) => [w, "operatorKeyword"]),
].sort((a, b) => b[0].length - a[0].length);

const label = /^[#$&%][A-Za-z;<=>?@]/;

const tobzLanguage = StreamLanguage.define({
  name: "tobz",
  startState: () => ({ lineStart: true }),
  token(stream, state) {
    if (stream.sol()) state.lineStart = true;
    if (stream.eatSpace()) return null;
    if (state.lineStart) {
      state.lineStart = false;
      if (stream.match(/^\d+/)) return "meta";
    }
    if (stream.match("REM")) {
      stream.skipToEnd();
      return "comment";
    }
    if (stream.eat('"')) {
      while (!stream.eol()) if (stream.next() === '"') break;
      return "string";
    }
    if (stream.match(label)) return "labelName";
    for (const [word, kind] of words) if (stream.match(word)) return kind;
    if (stream.match(/^\d+/)) return "number";
    if (stream.match(/^[A-Za-z@]/)) return "variableName";
    stream.next();
    return "operator";
  },
});

const style = HighlightStyle.define([
  { tag: tags.keyword, color: "#7a2d9c", fontWeight: "bold" },
  { tag: tags.typeName, color: "#1d5fa8" },
  { tag: tags.operatorKeyword, color: "#7a2d9c" },
  { tag: tags.comment, color: "#6b7a5f", fontStyle: "italic" },
  { tag: tags.string, color: "#a33b20" },
  { tag: tags.number, color: "#236b28" },
  { tag: tags.labelName, color: "#b35c00", fontWeight: "bold" },
  { tag: tags.meta, color: "#888" },
]);

export const tobz = [tobzLanguage, syntaxHighlighting(style)];
