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
