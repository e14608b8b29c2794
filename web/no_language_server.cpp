// The page serves no editor: its modcheck is built without the language
// server (and the JSON library it needs), which an editor runs on a machine.
#include "lsp_run.h"

int runLanguageServer(FILE* /*out*/, const std::string& /*folder*/) {
    fputs("modcheck: this build has no language server\n", stderr);
    return 2;
}
