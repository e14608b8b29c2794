#pragma once

class Map;

// The map published to the GLUT callbacks; set once before the event loop.
extern Map* map;

// The client's window. Constructing it opens the window and enters GLUT's
// event loop, which does not return.
class Graphics {
public:
    Graphics(int* argc, char** argv, Map* shown);

    static void drawMap();
    static void reshape(int width, int height);
    static void drawRectangle(int x, int y, int width, int height, float red, float green, float blue);
};
