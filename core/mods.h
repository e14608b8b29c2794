#pragma once

// Registers one node for every newline-ended line of the file mods/<mod>.
void parseFile(const char* mod);
