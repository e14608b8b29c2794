#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "lsp_positions.h"

// What the language server's handlers share to read and write JSON without
// exceptions: a member that is missing or of another type reads as absent.
using Json = nlohmann::json;

// The member of an object, or nullptr when there is none (or no object).
const Json* member(const Json& object, const char* key);
// A string member, or "" when it is missing or no string.
std::string stringMember(const Json& object, const char* key);
// A position or a range member; false when it is missing or malformed.
bool positionMember(const Json& object, const char* key, ProtocolPosition& position);
bool rangeMember(const Json& object, const char* key, ProtocolRange& range);

Json positionJson(ProtocolPosition position);
Json rangeJson(const ProtocolRange& range);

// Whether JSON text nests arrays and objects at most depth deep (strings
// skipped as JSON writes them). The protocol's messages nest a few levels;
// a deeper text would cost tens of times its size in memory once parsed.
bool nestedWithin(std::string_view text, int depth);

// The text of a value; invalid UTF-8 in a string is written as U+FFFD.
std::string dumped(const Json& value);

// The answer to a request, as its message holds it: {"result": ...} or
// {"error": {"code": ..., "message": ...}}.
using Answer = Json;
inline Answer answered(Json result) { return {{"result", std::move(result)}}; }

// The protocol's error codes.
namespace errors {
inline constexpr int PARSE = -32700;
inline constexpr int INVALID_REQUEST = -32600;
inline constexpr int METHOD_NOT_FOUND = -32601;
inline constexpr int INVALID_PARAMS = -32602;
inline constexpr int NOT_INITIALIZED = -32002;
inline constexpr int REQUEST_FAILED = -32803;
}  // namespace errors

inline Answer failed(int error, std::string message) {
    return {{"error", {{"code", error}, {"message", std::move(message)}}}};
}
