#pragma once

#include <cstdio>
#include <vector>

// Standard output as a stream that keeps the reason of its first failed
// write, taken at that write (a reader that has gone, a full disk): the
// stream's error flag says only that some write failed, and errno has long
// changed by the time the output is finished. Buffered as standard output
// is: by line on a terminal, otherwise in blocks of the file's own size.
class OutputStream {
public:
    // Without memory for the stream, stream() is null and finish() says why.
    OutputStream();
    ~OutputStream();
    OutputStream(const OutputStream&) = delete;
    OutputStream& operator=(const OutputStream&) = delete;

    FILE* stream() const { return file; }
    // Writes out what is buffered; 0 once every byte was written, or the
    // errno of the first write that failed.
    int finish();

private:
    static ssize_t writeOut(void* self, const char* data, size_t size);

    FILE* file = nullptr;
    std::vector<char> buffer;
    int error = 0;
};
