// The least a world window needs, as a yardstick for the client: a 750 x 750
// GLUT window that paints 2,500 squares of 15 pixels.
#include <GL/glut.h>

namespace {

void paint() {
    glClear(GL_COLOR_BUFFER_BIT);
    glColor3f(42 / 255.0f, 42 / 255.0f, 46 / 255.0f);
    for (int x = 0; x < 50; ++x) {
        for (int y = 0; y < 50; ++y) {
            glBegin(GL_POLYGON);
            glVertex2i(15 * x, 15 * y);
            glVertex2i(15 * x + 15, 15 * y);
            glVertex2i(15 * x + 15, 15 * y + 15);
            glVertex2i(15 * x, 15 * y + 15);
            glEnd();
        }
    }
    glFlush();
}

void reshape(int width, int height) {
    glViewport(0, 0, width, height);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, width, height, 0, -1, 1);
}

}  // namespace

int main(int argc, char** argv) {
    glutInit(&argc, argv);
    glutInitWindowSize(750, 750);
    glutCreateWindow("Fernwickvale");
    glutDisplayFunc(paint);
    glutReshapeFunc(reshape);
    glutMainLoop();
    return 0;
}
