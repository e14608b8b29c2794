/*
 * Reads members out of untrusted-shaped JSON by returning null, "" or false where a lookup fails,
 * and builds the protocol's positions and ranges. The readers stack: a range is two positions, a
 * position two counts, and each rests on member.
 */
#include "lsp_json.h"

#include <limits>

const Json* member(const Json& object, const char* key) {
    if (!object.is_object()) return nullptr;
    const auto found = object.find(key);
    return found == object.end() ? nullptr : &*found;
}

std::string stringMember(const Json& object, const char* key) {
    const Json* value = member(object, key);
    return value != nullptr && value->is_string() ? value->get<std::string>() : "";
}

namespace {

bool readCount(const Json& object, const char* key, int& count) {
    const Json* value = member(object, key);
    if (value == nullptr || !value->is_number_integer()) return false;
    const auto number = value->get<long long>();
    // An unsigned number too large for long long turns negative in the conversion, so the first
    // test refuses it too.
    if (number < 0 || number > std::numeric_limits<int>::max()) return false;
    count = static_cast<int>(number);
    return true;
}

}  // namespace

// On false, position may already hold the line that was read, so a caller must not use it.
bool positionMember(const Json& object, const char* key, ProtocolPosition& position) {
    const Json* value = member(object, key);
    return value != nullptr && readCount(*value, "line", position.line) &&
           readCount(*value, "character", position.character);
}

bool rangeMember(const Json& object, const char* key, ProtocolRange& range) {
    const Json* value = member(object, key);
    return value != nullptr && positionMember(*value, "start", range.start) && positionMember(*value, "end", range.end);
}

Json positionJson(ProtocolPosition position) { return {{"line", position.line}, {"character", position.character}}; }

Json rangeJson(const ProtocolRange& range) {
    return {{"start", positionJson(range.start)}, {"end", positionJson(range.end)}};
}

// With the default error handler, dump throws on invalid UTF-8, which file names and mod texts may
// contain.
std::string dumped(const Json& value) { return value.dump(-1, ' ', false, Json::error_handler_t::replace); }

// Works on the raw text, so it can run before parsing. With depth 1, [[ fails at the second
// bracket, while ["[["] passes.
bool nestedWithin(std::string_view text, int depth) {
    int open = 0;
    bool inString = false, escaped = false;
    for (char c : text) {
        if (inString) {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++open > depth) return false;
        } else if (c == ']' || c == '}') {
            --open;
        }
    }
    return true;
}
