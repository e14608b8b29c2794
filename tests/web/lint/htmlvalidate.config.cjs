// html-validate's recommended rules, on the page as served and as the
// browser holds it. A browser writes a boolean attribute of its document as
// hidden="": which of the spellings a page uses is a matter of layout.
module.exports = {
  extends: ["html-validate:recommended"],
  rules: {
    "attribute-boolean-style": "off",
  },
};
