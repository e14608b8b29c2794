#pragma once

#include <string>

#include "lsp_json.h"

// textDocument/documentColor: for each line of a mod file's text, the
// colour the programs read from its colour token (also from one that is not
// well formed: the swatch shows what the world will), at the token.
Json documentColours(const std::string& text);

// textDocument/colorPresentation: a colour written back as #RRGGBB over the
// range it was picked for.
Answer colourPresentations(const Json& params);
