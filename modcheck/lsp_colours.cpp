/*
 * Shows the colours of a mod file to an editor and writes back the one a user picks.
 * documentColours reads the text with the programs' own reader and gives each token's range with
 * its colour. colourPresentations turns a picked colour into the hex text that replaces such a
 * range. Channels are bytes in the file and fractions from 0 to 1 in the protocol.
 */
#include "lsp_colours.h"

#include <cmath>
#include <cstdio>
#include <memory>

#include "input.h"
#include "mods.h"

namespace {

// A channel of the protocol's colours, 0 to 1, as a byte.
int channelByte(const Json& colour, const char* key) {
    const Json* value = member(colour, key);
    if (value == nullptr || !value->is_number()) return -1;
    const double channel = value->get<double>();
    // Written as a negated test so that NaN, which fails both comparisons, is refused too.
    if (!(channel >= 0 && channel <= 1)) return -1;
    return static_cast<int>(std::lround(channel * 255));
}

}  // namespace

Json documentColours(const std::string& text) {
    Json colours = Json::array();
    const TextLines lines(text);
    InputStream file(fmemopen(const_cast<char*>(text.data()), text.size(), "r"));
    if (file == nullptr) return colours;
    readModFile(file.get(), [&](const ModFileLine& line) {
        // A line whose last word a space ends gives no token to read.
        if (line.length == 0 || line.token.empty()) return;
        std::string_view token = line.token;
        // With CR LF line ends the carriage return is left out of the range, so a new colour does
        // not overwrite it.
        if (token.back() == '\r') token.remove_suffix(1);
        if (token.empty()) return;
        const size_t start = line.tokenColumn - 1;
        const ProtocolRange range = byteRange(lines.line(line.number - 1), line.number, start, start + token.size());
        colours.push_back({{"range", rangeJson(range)},
                           {"color",
                            {{"red", line.colour[0] / 255.0},
                             {"green", line.colour[1] / 255.0},
                             {"blue", line.colour[2] / 255.0},
                             {"alpha", 1.0}}}});
    });
    return colours;
}

Answer colourPresentations(const Json& params) {
    const Json* colour = member(params, "color");
    ProtocolRange range;
    if (colour == nullptr || !rangeMember(params, "range", range))
        return failed(errors::INVALID_PARAMS, "colorPresentation needs a color and a range");
    const int red = channelByte(*colour, "red"), green = channelByte(*colour, "green"),
              blue = channelByte(*colour, "blue");
    if (red < 0 || green < 0 || blue < 0)
        return failed(errors::INVALID_PARAMS, "a colour's red, green and blue are numbers from 0 to 1");
    // A hash, six digits and the closing NUL fill the eight bytes exactly, as channelByte gives at
    // most 255. Red 1, green 0.5 and blue 0 become 255, 128 and 0, written #FF8000.
    char written[8];
    snprintf(written, sizeof written, "#%02X%02X%02X", red, green, blue);
    return answered(
        Json::array({{{"label", written}, {"textEdit", {{"range", rangeJson(range)}, {"newText", written}}}}}));
}
