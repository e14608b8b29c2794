#pragma once

#include <cstdio>
#include <string>

// Runs modcheck as a language server on standard input and the given
// output; folder is the game folder when the editor names none. Returns the
// exit status: 0 once the editor has asked for shutdown (then exit, or the
// input's end), 1 when exit or the input's end comes without it, 2 when the
// output could not be written.
int runLanguageServer(FILE* out, const std::string& folder);
