// Conformance file loading.
#include "tests/support/ConformanceData.h"

#include <fstream>
#include <sstream>
#include <stdexcept>

namespace dovrel::test {
namespace {

// The value of a "\uXXXX" escape at `i`, or -1.
long escapeAt(const std::string& text, std::size_t i) {
    // The length check comes first, so `i` may lie past the end, as it can when the caller looks
    // six characters ahead.
    if (i + 6 > text.size() || text[i] != '\\' || text[i + 1] != 'u') {
        return -1;
    }
    try {
        return std::stol(text.substr(i + 2, 4), nullptr, 16);
    } catch (...) {
        return -1;
    }
}

// Copies the JSON text and changes only the escapes of lone surrogates, working on the text
// because the parser would reject them.
std::string replaceUnpairedSurrogates(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == '\\') {
            out += "\\\\"; // an escaped backslash, never the start of \u
            i += 2;
            continue;
        }
        long unit = escapeAt(text, i);
        if (unit >= 0xD800 && unit <= 0xDBFF) {
            long next = escapeAt(text, i + 6);
            if (next >= 0xDC00 && next <= 0xDFFF) {
                out.append(text, i, 12);
                i += 12;
                continue;
            }
            out += "\\uFFFD";
            i += 6;
            continue;
        }
        if (unit >= 0xDC00 && unit <= 0xDFFF) {
            out += "\\uFFFD";
            i += 6;
            continue;
        }
        out.push_back(text[i]);
        ++i;
    }
    return out;
}

} // namespace

nlohmann::json loadConformanceFile(const std::string& name) {
    const std::string path = std::string(DOVREL_CONFORMANCE_DIR) + "/" + name;
    std::ifstream file(path);
    if (!file) {
        throw std::runtime_error("conformance data missing: " + path);
    }
    std::stringstream text;
    text << file.rdbuf();
    // Malformed JSON throws from here, as a missing file does above.
    return nlohmann::json::parse(replaceUnpairedSurrogates(text.str()));
}

} // namespace dovrel::test
