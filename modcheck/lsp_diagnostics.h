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

// A finding's place as editors show it, in the text of its file.
ProtocolRange findingRange(const Workspace& workspace, const Location& location);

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
    std::map<std::string, Json> diagnosticsByFile(const CheckResult& result, const Workspace& workspace) const;

    std::string manual;
    std::map<std::string, std::string> published;  // the files last given diagnostics, and those diagnostics
};
