#pragma once

// For harnesses that run in one process throughout (fuzzing, benchmarks):
// makes a fresh working directory under /tmp holding game/, mods/ and
// world/, enters it, and removes it with everything in it when the process
// exits. A second call changes nothing.
void enterScratchDirectory();
