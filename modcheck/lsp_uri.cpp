/*
 * Turns absolute paths into file: URIs and back, byte by byte, so a path that is not valid UTF-8
 * survives the round trip.
 */
#include "lsp_uri.h"

#include "line_helpers.h"
#include "text.h"

namespace {

bool unreserved(unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
           c == '_' || c == '~' || c == '/';
}

}  // namespace

std::string fileUri(std::string_view path) {
    static const char* const HEX = "0123456789ABCDEF";
    std::string uri = "file://";
    for (char byte : path) {
        const auto c = static_cast<unsigned char>(byte);
        if (unreserved(c)) {
            uri += byte;
        } else {
            uri += '%';
            uri += HEX[c >> 4];
            uri += HEX[c & 15];
        }
    }
    return uri;
}

std::string uriPath(std::string_view uri) {
    if (!startsWith(uri, "file://")) return "";
    uri.remove_prefix(7);
    if (startsWith(uri, "localhost/")) uri.remove_prefix(9);
    if (!startsWith(uri, "/")) return "";
    std::string path;
    for (size_t i = 0; i < uri.size(); ++i) {
        if (uri[i] == '?' || uri[i] == '#') return "";
        if (uri[i] != '%') {
            path += uri[i];
            continue;
        }
        // The bound makes sure that two digits follow, so a URI that ends in "%4" gives "" and is
        // not read past its end. "%2F" gives 2 * 16 + 15 = 47, a slash.
        const int high = i + 2 < uri.size() ? hexDigit(static_cast<unsigned char>(uri[i + 1])) : -1;
        const int low = i + 2 < uri.size() ? hexDigit(static_cast<unsigned char>(uri[i + 2])) : -1;
        if (high < 0 || low < 0) return "";
        path += static_cast<char>(high * 16 + low);
        i += 2;
    }
    return path;
}
