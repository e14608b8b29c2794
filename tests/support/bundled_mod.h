#pragma once

#include <cstdint>
#include <string>

// The bundled mod as it ships (bundle/mods/fernwickvale), for the tests whose
// expectations follow from it: a change to the shipped mod moves them too.
std::string bundledMod();

// The line that defines the node name, without its line feed ("air #8EC8F0").
std::string bundledLine(const std::string& name);

// That node's colour token ("#8EC8F0") and its colour as 0xRRGGBB (a
// value no pixel has when the mod gives the node no colour of six digits).
std::string bundledColourToken(const std::string& name);
uint32_t bundledColour(const std::string& name);
