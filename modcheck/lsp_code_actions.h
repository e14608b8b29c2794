#pragma once

#include <string>

#include "check.h"
#include "lsp_json.h"
#include "lsp_workspace.h"

// What the editor can apply of a workspace edit, as it announced.
struct EditSupport {
    bool documentChanges = false;  // versioned edits of each file, in order
    bool renames = false;          // RenameFile among them
};

// textDocument/codeAction: one quick fix for each finding with a fix on the
// lines of the range, as a workspace edit of the files the fix changes
// (positions in UTF-16 units of each file's text as the checker read it),
// and a rename as a RenameFile after the edits, which name the files as
// they stand before it. A fix that renames is offered only to an editor
// that applies renames. The safe fixes, which --fix applies, are preferred.
// manual: the base of the rules' codeDescription, as diagnostics carry it.
Json quickFixes(const CheckResult& result, const Workspace& workspace, const std::string& path,
                const ProtocolRange& range, const EditSupport& support, const std::string& manual);

// The source.fixAll action: every safe fix of the folder, the fixes that
// --fix makes, planned on the open texts as they stand, as one edit that
// replaces each changed file's text whole; null when there is none to make.
Json allSafeFixes(const CheckResult& result, const Workspace& workspace, const EditSupport& support);
