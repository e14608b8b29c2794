// The client's window in the page, and the GL that draws in it. The page
// runs each program to its end, so the window is the page's one canvas, its
// title goes to the page, and the event loop is a single paint (the native
// window's first), after which the client returns.
//
// The client draws filled polygons in one colour under an orthographic
// projection; a GL of that much, drawing on the canvas's 2D context, shows
// its first picture far sooner than the browser's WebGL, which must first
// start a GPU side and compile shaders. Its pixels are those of a GL
// rasteriser for what the client draws (rectangles on whole pixels), and its
// colours are turned into bytes as the native GL does (round to nearest).
mergeInto(LibraryManager.library, {
  $GlWindow: {
    context: null,   // the canvas's 2D context
    display: 0,      // the client's callbacks (function table indexes)
    reshape: 0,
    viewport: [0, 0, 0, 0],
    matrices: null,  // the modelview and projection matrices, column-major
    mode: 0,         // the matrix that the calls change (0 modelview, 1 projection)
    colour: 'rgb(255,255,255)',
    points: [],      // the polygon begun, in canvas pixels

    identity: function () { return [1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1]; },
    // The current matrix times m, as GL multiplies.
    multiply: function (m) {
      var a = GlWindow.matrices[GlWindow.mode], product = new Array(16);
      for (var column = 0; column < 4; ++column)
        for (var row = 0; row < 4; ++row) {
          var sum = 0;
          for (var k = 0; k < 4; ++k) sum += a[k * 4 + row] * m[column * 4 + k];
          product[column * 4 + row] = sum;
        }
      GlWindow.matrices[GlWindow.mode] = product;
    },
    // A colour component as the window's byte: clamped, times 255, rounded,
    // in single precision as the native GL does it.
    byte: function (component) {
      if (!(component > 0)) return 0;
      if (component >= 1) return 255;
      return Math.floor(Math.fround(Math.fround(component * 255) + 0.5));
    },
  },

  glutInit__deps: ['$GlWindow'],
  glutInit: function () {
    GlWindow.matrices = [GlWindow.identity(), GlWindow.identity()];
    GlWindow.mode = 0;
  },
  // The window is the canvas, of the size the page gave it.
  glutInitWindowSize: function () {},
  glutCreateWindow__deps: ['$GlWindow'],
  glutCreateWindow: function (title) {
    var canvas = Module['canvas'];
    GlWindow.context = canvas.getContext('2d', {alpha: false});
    GlWindow.viewport = [0, 0, canvas.width, canvas.height];
    if (Module['onWindowTitle']) Module['onWindowTitle'](UTF8ToString(title));
    return 1;
  },
  glutDisplayFunc__deps: ['$GlWindow'],
  glutDisplayFunc: function (f) { GlWindow.display = f; },
  glutReshapeFunc__deps: ['$GlWindow'],
  glutReshapeFunc: function (f) { GlWindow.reshape = f; },
  glutMainLoop__deps: ['$GlWindow'],
  glutMainLoop: function () {
    var canvas = Module['canvas'];
    if (GlWindow.reshape) {{{ makeDynCall('vii', 'GlWindow.reshape') }}}(canvas.width, canvas.height);
    if (GlWindow.display) {{{ makeDynCall('v', 'GlWindow.display') }}}();
  },

  glViewport__deps: ['$GlWindow'],
  glViewport: function (x, y, width, height) { GlWindow.viewport = [x, y, width, height]; },
  glMatrixMode__deps: ['$GlWindow'],
  glMatrixMode: function (mode) { GlWindow.mode = mode == 0x1701 ? 1 : 0; },  // GL_PROJECTION
  glLoadIdentity__deps: ['$GlWindow'],
  glLoadIdentity: function () { GlWindow.matrices[GlWindow.mode] = GlWindow.identity(); },
  glOrtho__deps: ['$GlWindow'],
  glOrtho: function (left, right, bottom, top, near, far) {
    GlWindow.multiply([2 / (right - left), 0, 0, 0, 0, 2 / (top - bottom), 0, 0, 0, 0, -2 / (far - near), 0,
                     -(right + left) / (right - left), -(top + bottom) / (top - bottom), -(far + near) / (far - near), 1]);
  },
  glScalef__deps: ['$GlWindow'],
  glScalef: function (x, y, z) { GlWindow.multiply([x, 0, 0, 0, 0, y, 0, 0, 0, 0, z, 0, 0, 0, 0, 1]); },
  glTranslatef__deps: ['$GlWindow'],
  glTranslatef: function (x, y, z) { GlWindow.multiply([1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, x, y, z, 1]); },

  // The clear colour is never set and the client clears the colour buffer
  // alone: the window clears to black.
  glClear__deps: ['$GlWindow'],
  glClear: function () {
    var v = GlWindow.viewport, context = GlWindow.context;
    context.fillStyle = 'rgb(0,0,0)';
    context.fillRect(v[0], context.canvas.height - v[1] - v[3], v[2], v[3]);
  },
  glFlush: function () {},

  glBegin__deps: ['$GlWindow'],
  // Every mode is drawn as a filled polygon: the client draws no other.
  glBegin: function () { GlWindow.points = []; },
  glColor3f__deps: ['$GlWindow'],
  glColor3f: function (red, green, blue) {
    GlWindow.colour = 'rgb(' + GlWindow.byte(red) + ',' + GlWindow.byte(green) + ',' + GlWindow.byte(blue) + ')';
  },
  // Through the projection to the viewport, then to the canvas's rows,
  // which run downward where GL's run upward.
  glVertex2i__deps: ['$GlWindow'],
  glVertex2i: function (x, y) {
    var p = GlWindow.matrices[1], m = GlWindow.matrices[0], v = GlWindow.viewport;
    var ex = m[0] * x + m[4] * y + m[12], ey = m[1] * x + m[5] * y + m[13], ew = m[3] * x + m[7] * y + m[15];
    var cx = p[0] * ex + p[4] * ey + p[12] * ew, cy = p[1] * ex + p[5] * ey + p[13] * ew;
    var cw = p[3] * ex + p[7] * ey + p[15] * ew;
    var wx = v[0] + (cx / cw + 1) * v[2] / 2, wy = v[1] + (cy / cw + 1) * v[3] / 2;
    GlWindow.points.push([wx, GlWindow.context.canvas.height - wy]);
  },
  // The polygon filled in the colour last given (the client gives each
  // corner the same one).
  glEnd__deps: ['$GlWindow'],
  glEnd: function () {
    var context = GlWindow.context, points = GlWindow.points;
    if (points.length < 3) return;
    context.fillStyle = GlWindow.colour;
    context.beginPath();
    context.moveTo(points[0][0], points[0][1]);
    for (var i = 1; i < points.length; ++i) context.lineTo(points[i][0], points[i][1]);
    context.closePath();
    context.fill();
  },
});
