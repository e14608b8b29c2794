#pragma once

#include <sys/types.h>

#include <cstdio>
#include <memory>
#include <string>

// Closes the stream when its owner goes away. The streams are read, so a
// failed close loses nothing.
struct CloseStream {
    void operator()(FILE* stream) const { (void)fclose(stream); }
};
using InputStream = std::unique_ptr<FILE, CloseStream>;

// What stands at a path that a program reads.
enum class InputKind {
    Unopened,     // it could not be opened (it may be missing)
    RegularFile,  // read
    Directory,    // read as empty
    Fifo,         // the rest are refused: reading them could block or never end
    CharacterDevice,
    BlockDevice,
    Socket,
    OtherSpecial,
};

// The kind of a file of this mode (st_mode).
InputKind kindOfMode(mode_t mode);
// The words that name a kind in messages ("a FIFO", "a folder", ...).
const char* kindWords(InputKind kind);
// A FIFO, a device, a socket or another special file.
bool isRefused(InputKind kind);

// How an attempt to open a file of outside input for reading ended.
struct InputOpening {
    InputStream file;  // open for reading when it is a regular file
    InputKind kind = InputKind::Unopened;
    int error = 0;  // errno when it could not be opened or read
};

// Opens path for reading without waiting on it: a FIFO, a device or a socket
// is never read, since it could block the program or never end, and a
// regular file stays non-blocking, so that a read that would wait ends it
// instead. A socket, which no open can read, is told by its kind as the
// others are. Logs nothing.
InputOpening openInputQuietly(const std::string& path);

// The same for the programs: yields the stream of a regular file, or null for
// a file that cannot be read. A missing file and a directory are silent;
// anything else that is not a regular file is refused with one WARNING line.
InputStream openInput(const std::string& path);
// The same, giving in openError the errno of an open that failed although
// something may stand at path (such as EACCES); 0 when it opened, when
// nothing is there (ENOENT, ENOTDIR) and when it was refused for its kind.
InputStream openInput(const std::string& path, int& openError);

// The error of the read that has just reached the stream's end: errno when
// that end was a failed read (a file that would wait for more input, or an
// I/O error), 0 when it was the end of the file. Call it at once after that
// read, before any other call can change errno, and pass on the value.
int readEndError(FILE* stream);

// One WARNING for a read of path that such an error cut short; nothing for 0.
void warnIfCutShort(int error, const std::string& path);
// The reason of such an end, "" for 0.
std::string cutShortReason(int error);
