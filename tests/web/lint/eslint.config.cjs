// eslint's recommended rules on the page's own scripts. window.js is a
// library of Emscripten's: its macros ({{{ ... }}}) are read as the calls
// they are, and the names that Emscripten gives such a library are known.
const js = require("@eslint/js");
const globals = require("globals");

const macros = {
  preprocess: (text) => [text.replace(/\{\{\{ (.*?) \}\}\}/g, (all, call) => `(   ${call}   )`)],
  postprocess: (messages) => messages.flat(),
  supportsAutofix: false,
};

module.exports = [
  js.configs.recommended,
  {
    files: ["**/page.js"],
    languageOptions: {
      sourceType: "script",
      globals: { ...globals.browser, Fernwickvale: "readonly" },
    },
  },
  {
    files: ["**/site.js"],
    languageOptions: { sourceType: "script", globals: globals.browser },
  },
  {
    files: ["**/worker.js"],
    languageOptions: { sourceType: "script", globals: globals.serviceworker },
  },
  {
    // Put before the module's script, inside its factory, whose names it uses.
    files: ["**/embedded.js"],
    languageOptions: {
      sourceType: "script",
      globals: {
        ...globals.browser,
        Module: "readonly",
        getBinary: "readonly",
        wasmBinaryFile: "readonly",
        abort: "readonly",
      },
    },
  },
  {
    files: ["**/window.js"],
    plugins: { emscripten: { processors: { macros } } },
    processor: "emscripten/macros",
    languageOptions: {
      sourceType: "script",
      globals: {
        ...globals.browser,
        mergeInto: "readonly",
        LibraryManager: "readonly",
        Module: "readonly",
        UTF8ToString: "readonly",
        makeDynCall: "readonly",
        // The library's own $GlWindow, which its functions name without the $.
        GlWindow: "readonly",
      },
    },
  },
];
