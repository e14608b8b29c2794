#pragma once

#include <string>

#include "check.h"
#include "lsp_json.h"

// textDocument/hover on a line of a mod file: the node the line registers,
// by its full name, the id it gets and whether the world generator places
// it, as the check of the folder found; null where the file is no mod file.
Json nodeHover(const CheckResult& result, const std::string& path, const std::string& text, ProtocolPosition position);
