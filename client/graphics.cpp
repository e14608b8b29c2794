/*
 * Shows a map in a GLUT window. The constructor publishes the map, registers the two callbacks and
 * hands control to GLUT, which then calls reshape to set the projection and drawMap to paint each
 * non-empty cell as a square.
 */
#include "graphics.h"

#include <GL/glut.h>

#include "cell_size.h"
#include "map.h"
#include "node.h"

Map* map = nullptr;

namespace {

const int CELL = CELL_PIXELS;

}  // namespace

Graphics::Graphics(int* argc, char** argv, Map* shown) {
    // GLUT's callbacks here take no user pointer, so drawMap finds the map through this global; it
    // must be set before glutMainLoop.
    map = shown;
    glutInit(argc, argv);
    glutInitWindowSize(Map::SIZE * CELL, Map::SIZE * CELL);
    glutCreateWindow("Fernwickvale");
    glutDisplayFunc(drawMap);
    glutReshapeFunc(reshape);
    glutMainLoop();
}

void Graphics::drawMap() {
    glClear(GL_COLOR_BUFFER_BIT);
    for (int x = 0; x < Map::SIZE; ++x) {
        for (int y = 0; y < Map::SIZE; ++y) {
            Node* node = map->getNode(x, y);
            // An empty cell is left unpainted and so shows the black background.
            if (node == nullptr) continue;
            drawRectangle(CELL * x, CELL * y, CELL, CELL, node->red, node->green, node->blue);
        }
    }
    glFlush();
}

// One unit per pixel, origin in the top-left corner, y growing downward.
void Graphics::reshape(int width, int height) {
    glViewport(0, 0, width, height);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, width, 0, height, -1, 1);
    glScalef(1, -1, 1);
    // Applied to a vertex before the flip above: in a window 750 high, y = 0 becomes -750, then
    // 750, the top edge.
    glTranslatef(0, static_cast<float>(-height), 0);
}

void Graphics::drawRectangle(int x, int y, int width, int height, float red, float green, float blue) {
    glBegin(GL_POLYGON);
    glColor3f(red, green, blue);
    glVertex2i(x, y);
    glColor3f(red, green, blue);
    glVertex2i(x + width, y);
    glColor3f(red, green, blue);
    glVertex2i(x + width, y + height);
    glColor3f(red, green, blue);
    glVertex2i(x, y + height);
    glEnd();
}
