#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

// The language server's messages travel as JSON bodies, each after a header
// that gives its length in bytes (Content-Length) and a blank line.

// The largest body read; a longer one is skipped unread, so that neither a
// runaway client nor a wrong length makes the server's memory grow with it.
inline constexpr size_t MESSAGE_LIMIT = 4 * 1024 * 1024;

enum class FrameStatus {
    body,      // a whole body was read
    tooLarge,  // the header gave more than MESSAGE_LIMIT: the body was skipped
    noLength,  // the header had no usable Content-Length: nothing was read for it
    end,       // the input ended (between messages or within one)
};

struct FramedMessage {
    FrameStatus status = FrameStatus::end;
    std::string body;    // for FrameStatus::body
    size_t length = 0;   // the length the header gave
    size_t dropped = 0;  // bytes before the header that were no header at all
};

// Reads one framed message after another from a stream. A line that is no
// header is dropped; a Content-Length found inside such a line (the rest of a
// body whose length was given too short, run into the next header) starts
// the next message, so that one wrong length costs one message.
class FrameReader {
public:
    explicit FrameReader(FILE* input) : in(input) {}
    FramedMessage next();

private:
    // One header line without its line end, at most a bounded number of
    // bytes of it; false at the end of the input.
    bool readLine(std::string& line);

    FILE* in;
};

// Writes a body with its header and flushes it; false when the write failed.
bool writeFrame(FILE* out, const std::string& body);
