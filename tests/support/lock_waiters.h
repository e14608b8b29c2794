#pragma once

#include <cstddef>
#include <string>

// How many processes wait for a lock on the file or folder at path. The
// kernel lists each waiter with "->"; a listing read while locks come and go
// may show one twice, so each counts once.
size_t lockWaiters(const std::string& path);
