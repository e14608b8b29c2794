// stylelint's standard rules on the page's style sheet, less those of its
// layout alone: the sheet keeps a short rule on one line and its rules
// without empty lines between them, which says nothing of what it styles.
module.exports = {
  extends: ["stylelint-config-standard"],
  rules: {
    "declaration-block-single-line-max-declarations": null,
    "rule-empty-line-before": null,
    "at-rule-empty-line-before": null,
    "declaration-empty-line-before": null,
    "custom-property-empty-line-before": null,
  },
};
