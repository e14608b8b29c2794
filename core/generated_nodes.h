#pragma once

// The nodes the world generator places, by the names it looks them up by.
// The mod checker reads them from here too.
namespace generated {

// The mod that defines them in the bundled game folder.
inline constexpr const char* MOD = "fernwickvale";

inline constexpr const char* AIR = "fernwickvale:air";
inline constexpr const char* GRASS = "fernwickvale:grass";
inline constexpr const char* DIRT = "fernwickvale:dirt";
inline constexpr const char* STONE = "fernwickvale:stone";
inline constexpr const char* BEDROCK = "fernwickvale:bedrock";

inline constexpr const char* ALL[] = {AIR, GRASS, DIRT, STONE, BEDROCK};

}  // namespace generated
