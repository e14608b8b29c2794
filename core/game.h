#pragma once

#include <string>

// Name of the running program, shown in every log line; set once by GameInit.
extern std::string process;

// Log levels: 0 plain, -1 INFO, 1 WARNING, 2 ERROR; any other value is plain.
void log(const std::string& message, int level);
void log(const std::string& message);

// Common start-up: names the process, registers "unknown" as id 0 and loads
// every mod that game/mods lists, in order.
void GameInit(const std::string& name);
