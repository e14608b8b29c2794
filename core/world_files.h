#pragma once

// The world's folder in the game folder and the names of its files, for
// every program that reads or writes them.
const char* const WORLD_FOLDER = "world";
const char* const MAP_NAME = "map";
const char* const SEED_NAME = "seed";
// The same files as messages give them, and as paths from the game folder.
const char* const MAP_PATH = "world/map";
const char* const SEED_PATH = "world/seed";
// render's picture when no other path is given.
const char* const PICTURE_PATH = "world/map.png";
