// putfile: puts the installed game's files in a player's game folder, each
// written aside, synced and put in place whole, as the programs write theirs.
// The launcher's one way of writing the game folder.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "followed_path.h"
#include "game.h"
#include "new_folder.h"
#include "safe_file.h"
#include "standard_streams.h"

namespace {

const char* const USAGE =
    "Usage: putfile [--new] [--record NAME TEXT] FOLDER [SOURCE FILE...]\n"
    "Puts a copy of SOURCE/FILE at FOLDER/FILE for each FILE, then TEXT at\n"
    "FOLDER/NAME, each written aside, synced and put in place whole.\n"
    "  --new  make FOLDER, with the files in it, and put it in place whole;\n"
    "         exit status 3 when something is at its name already\n";

const int ALREADY_THERE = 3;

// recorded is a flag of its own because an empty TEXT is still a record to be written.
struct Request {
    bool newFolder = false;
    bool recorded = false;
    std::string recordName, recordText, folder, source;
    std::vector<std::string> files;
};

// Options end at the first argument without a leading dash, or after "--", which a FOLDER that
// starts with a dash needs. On false, main shows the usage and exits with 2.
bool parse(int argc, char** argv, Request& request) {
    int at = 1;
    for (; at < argc && argv[at][0] == '-'; ++at) {
        const std::string option = argv[at];
        if (option == "--") {
            ++at;
            break;
        }
        if (option == "--new") {
            request.newFolder = true;
        } else if (option == "--record" && at + 2 < argc) {
            // Both words are taken as they stand, even with a leading dash, and a later --record
            // replaces an earlier one.
            request.recorded = true;
            request.recordName = argv[++at];
            request.recordText = argv[++at];
        } else {
            return false;
        }
    }
    if (at == argc) return false;
    request.folder = argv[at++];
    if (at < argc) request.source = argv[at++];
    for (; at < argc; ++at) request.files.emplace_back(argv[at]);
    // FOLDER alone is accepted, but a SOURCE named without any FILE is not.
    return !request.source.empty() ? !request.files.empty() : true;
}

// The bytes of the file at path, or the errno of the step that failed.
int readWhole(const std::string& path, std::string& bytes) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return errno;
    char buffer[65536];
    ssize_t got;
    while ((got = read(fd, buffer, sizeof buffer)) > 0) bytes.append(buffer, static_cast<size_t>(got));
    // Saved before close, which may set errno itself.
    const int error = got < 0 ? errno : 0;
    close(fd);
    return error;
}

// Puts bytes at folder/name through the folder's crash-safe protocol; why
// it could not, in words, or "" once it is in place.
std::string put(const std::string& folder, const std::string& name, const std::string& bytes) {
    WritePlace place = placeToWrite(folder, name, true);
    if (!place.trouble.empty()) return place.trouble;
    SafeFolder holder;
    PendingFile file;
    // Opened through the descriptor, not by path again, so the file goes to the very folder that
    // the look-up found, even if the path has changed since. place must stay open for the number
    // to stay valid.
    FileError error = holder.open("/proc/self/fd/" + std::to_string(place.folder.get()), "", true);
    if (!error) error = holder.begin(place.name, file);
    if (!error && fwrite(bytes.data(), 1, bytes.size(), file.stream()) != bytes.size()) error = lastError(name);
    if (!error) error = SafeFolder::finish(file);
    if (!error) error = holder.commit({&file}).failure;
    return error ? error.reason() : "";
}

// Each file, then the record, into folder (shown as the request's folder);
// false at the first that could not be put.
bool putAll(const std::string& folder, const Request& request) {
    for (const std::string& name : request.files) {
        const std::string from = joined(request.source, name);
        std::string bytes;
        if (const int error = readWhole(from, bytes)) {
            log("Could not read \"" + from + "\": " + strerror(error), 2);
            return false;
        }
        const std::string trouble = put(folder, name, bytes);
        if (!trouble.empty()) {
            log("Could not write \"" + joined(request.folder, name) + "\": " + trouble, 2);
            return false;
        }
    }
    if (!request.recorded) return true;
    // The record goes last, so it is written only once each file is in place. A run that fails
    // earlier leaves the files already put and any old record as they are.
    const std::string trouble = put(folder, request.recordName, request.recordText);
    if (trouble.empty()) return true;
    log("Could not write \"" + joined(request.folder, request.recordName) + "\": " + trouble, 2);
    return false;
}

int putInNewFolder(const Request& request) {
    WritePlace place = placeToWrite("", request.folder, false);
    if (!place.trouble.empty()) {
        log("Could not make \"" + request.folder + "\": " + place.trouble, 2);
        return 1;
    }
    struct stat status;
    // Spares the copying when the name is taken already; putInPlace checks again for one taken
    // meanwhile.
    if (fstatat(place.folder.get(), place.name.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0) return ALREADY_THERE;
    // Declared after place so that it is destroyed first: its destructor may still need place's
    // descriptor to remove the folder.
    NewFolder folder;
    FileError error = folder.make(place.folder.get(), place.name, request.folder);
    const size_t slash = request.folder.rfind('/');
    // The slash is kept: "games/new" gives "games/" and "new" gives "", ready for the temporary
    // name to follow.
    const std::string parent = slash == std::string::npos ? "" : request.folder.substr(0, slash + 1);
    // putAll has logged its failure already; returning here lets the destructor remove the
    // half-filled folder.
    if (!error && !putAll(parent + folder.nameAside(), request)) return 1;
    bool taken = false;
    if (!error) error = folder.putInPlace(taken);
    if (error) {
        log("Could not make \"" + request.folder + "\": " + error.reason(), 2);
        return 1;
    }
    // A name taken meanwhile is not logged as an error; the destructor removes the copy.
    return taken ? ALREADY_THERE : 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (!openStandardStreams()) return 1;
    process = "PUTFILE";
    Request request;
    // Only as the sole argument: in front of others, parse refuses it like any unknown option.
    if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
        fputs(USAGE, stdout);
        return 0;
    }
    if (!parse(argc, argv, request)) {
        fputs(USAGE, stderr);
        return 2;
    }
    // Groups as newFolder ? status : (putAll ? 0 : 1), so a 3 from putInNewFolder passes through
    // unchanged.
    return request.newFolder ? putInNewFolder(request) : putAll(request.folder, request) ? 0 : 1;
}
