#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

#include "check.h"
#include "lsp_json.h"
#include "lsp_workspace.h"

// The URI of the manual's table of rules as installed beside this program
// (modcheck(6)), or "" when it is not there; the rule's id follows "#".
std::string manualUri();

// A finding as a diagnostic, as publishDiagnostics gives it; manual is the
// base of its codeDescription ("" for none).
Json diagnosticOf(const Finding& finding, const Workspace& workspace, const std::string& manual);

// The findings of a check as the protocol's diagnostics, and which of them
// an editor still needs: after each check, the files whose diagnostics
// changed (those that now have none included), and the file that changed.
class DiagnosticsPublisher {
public:
    explicit DiagnosticsPublisher(std::string manualPage) : manual(std::move(manualPage)) {}

    // The params of each publishDiagnostics notification owed after this
    // check; changed is the path of the file whose text changed, or "".
    std::vector<Json> publish(const CheckResult& result, const Workspace& workspace, const std::string& changed);

private:
    std::string manual;
    std::map<std::string, std::string> published;  // the files last given diagnostics, and those diagnostics
};
