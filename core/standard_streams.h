#pragma once

// Opens /dev/null on each of descriptors 0, 1 and 2 that is closed, as a
// program started with them closed (by `prog >&-` or a service manager)
// would otherwise give them to the next files it opens: its log lines would
// be written into them. Call it first thing in main. False when /dev/null
// cannot be opened; the program should then end at once, without a word.
[[nodiscard]] bool openStandardStreams();
