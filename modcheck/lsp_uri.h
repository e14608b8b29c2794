#pragma once

#include <string>
#include <string_view>

// file: URIs as editors send them: an absolute path with each byte that is
// not unreserved in a URI, nor "/", written as %HH.

// The URI of an absolute path.
std::string fileUri(std::string_view path);

// The absolute path of a file: URI (with or without an authority of
// "localhost"), or "" when it is no such URI.
std::string uriPath(std::string_view uri);
