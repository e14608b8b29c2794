#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <vector>

// The game folder an editor works in, and the texts of the files of it that
// the editor holds open, which the checker reads instead of the disk's.
class Workspace {
public:
    // Makes the folder the working directory, which the checker reads;
    // false with the reason when it cannot be entered.
    bool enter(const std::string& folder, std::string& error);

    // The path in the game folder that a URI names ("game/mods" or
    // "mods/<name>"), or "" for a file the programs do not read.
    std::string pathOf(const std::string& uri) const;
    std::string uriOf(const std::string& path) const;

    // Holds a file's open text and the editor's version of it, in place of
    // an earlier one; false (and the file is read from disk) when it would
    // take the texts held past their bound.
    bool hold(const std::string& path, std::string text, int version);
    void release(const std::string& path);
    // The open text of a file, or nullptr when it is read from disk.
    const std::string* openText(const std::string& path) const;
    // The editor's version of the open text, or -1 when none is held.
    int version(const std::string& path) const;

    // The file's text as the checker sees it: the open text, or the disk's
    // (its first MESSAGE_LIMIT bytes; "" when it cannot be read).
    std::string text(const std::string& path) const;

    // The paths of the files whose texts are held.
    std::vector<std::string> openPaths() const;

    // What the open texts take, in bytes.
    size_t held() const { return heldBytes; }

private:
    std::string given, physical;  // the folder as the editor names it, and with links resolved
    struct OpenFile {
        std::string text;
        int version;
    };
    std::map<std::string, OpenFile> texts;
    size_t heldBytes = 0;
};

// The most bytes of open texts the server holds, all files together.
inline constexpr size_t HELD_LIMIT = 64 * 1024 * 1024;
