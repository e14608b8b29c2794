#pragma once

#include "lsp_json.h"
#include "lsp_workspace.h"

// textDocument/completion in game/mods: the names of the files of mods/
// (and of mod files open but not yet saved), each replacing the line it is
// asked on; null in other files.
Json modNameCompletions(const Workspace& workspace, const std::string& path, ProtocolPosition position);
