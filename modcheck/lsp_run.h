#pragma once

#include <cstdio>
#include <string>

// Runs modcheck as a language server on standard input and the given
// output; folder is the game folder when the editor names none. Returns the
// exit status: 0 after the editor's shutdown and exit, 1 when the input ends
// otherwise, 2 when the output could not be written.
int runLanguageServer(FILE* out, const std::string& folder);
