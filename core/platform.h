#pragma once

// What the web build (Emscripten, tools/web) has that a Linux system has
// not, for the code that must know. Its in-memory file system makes no
// unnamed files (O_TMPFILE), has no hard links and no /proc: a file written
// aside there takes its temporary name at once and is put in place by a
// rename alone, with no second name for the file it replaces. Its locks
// lock nothing (each succeeds), so no file can be told to belong to a dead
// run: there is no sweep of dead runs' temporaries, and no other run either.
// The rest of the web's difference is the page's, in web/: its window
// (web/window.js: one canvas, one paint a run, and the little GL that the
// client draws with, on the canvas's 2D context) and
// its start-up (web/programs.cpp: the four programs in one module).
#ifdef __EMSCRIPTEN__
constexpr bool FILES_CAN_LINK = false;
constexpr bool FILES_CAN_LOCK = false;
#else
constexpr bool FILES_CAN_LINK = true;
constexpr bool FILES_CAN_LOCK = true;
#endif
