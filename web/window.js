// The client's window in the page. The page runs each program to its end,
// so the window is the page's one canvas: its GL context is made once and
// kept, its title goes to the page, and the event loop is a single paint
// (the native window's first), after which the client returns.
mergeInto(LibraryManager.library, {
  // GLUT's keyboard and mouse listeners: the window takes no input.
  glutInit: function () {},

  glutCreateWindow__deps: ['$Browser'],
  glutCreateWindow: function (title) {
    // The page may have made the canvas's context already (it is slow to
    // make, and made while the module compiles), with these attributes.
    // Enabling every extension the context has, as the GL library would by
    // default, costs a tenth of a second and the client uses none of them.
    if (!Module.ctx) {
      Module.ctx = Browser.createContext(Module['canvas'], true, true,
                                         Object.assign({enableExtensionsByDefault: false}, Module['contextAttributes']));
    }
    if (Module['onWindowTitle']) Module['onWindowTitle'](UTF8ToString(title));
    return Module.ctx ? 1 : 0;
  },

  glutMainLoop__deps: ['$GLUT'],
  glutMainLoop: function () {
    var canvas = Module['canvas'];
    if (GLUT.reshapeFunc) {{{ makeDynCall('vii', 'GLUT.reshapeFunc') }}}(canvas.width, canvas.height);
    if (GLUT.displayFunc) {{{ makeDynCall('v', 'GLUT.displayFunc') }}}();
  },

  // The emulation draws no GL_POLYGON (mode 9). The client's polygons are
  // squares, convex, and a fan of the same corners covers the same pixels.
  $emulatedBegin: LibraryManager.library.glBegin,
  $emulatedBegin__deps: LibraryManager.library.glBegin__deps,
  glBegin__deps: ['$emulatedBegin'],
  glBegin: function (mode) { emulatedBegin(mode == 0x9 ? 0x6 : mode); },
});
