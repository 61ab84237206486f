// UTF-8 per the Encoding Standard's decoder.
#include "base/Utf8.h"

#include <algorithm>

namespace dovrel {

// Converts between UTF-8 bytes and code points, with the decoder as the base for validation:
// isValidUtf8() decodes and, where a replacement character turns up, encodes again and compares.
// Pure ASCII input takes a shortcut in both. The functions share no state, and the prefix helper
// returns a view into its argument's storage.
std::u32string decodeUtf8(std::string_view bytes) {
    std::u32string out;
    if (std::all_of(bytes.begin(), bytes.end(), [](char b) { return (b & 0x80) == 0; })) {
        out.assign(bytes.begin(), bytes.end()); // ASCII: one code point per byte
        return out;
    }
    out.reserve(bytes.size());
    std::size_t i = 0;
    const std::size_t n = bytes.size();
    while (i < n) {
        const auto b0 = static_cast<unsigned char>(bytes[i]);
        if (b0 < 0x80) {
            out.push_back(b0);
            ++i;
            continue;
        }
        int needed = 0;
        char32_t cp = 0;
        // These bounds apply to the first continuation byte only. After E0 and F0 the raised lower
        // bound excludes overlong forms, and after F4 the reduced upper bound stops at U+10FFFF.
        unsigned char lower = 0x80;
        unsigned char upper = 0xBF;
        if (b0 >= 0xC2 && b0 <= 0xDF) {
            needed = 1;
            cp = b0 & 0x1F;
        } else if (b0 >= 0xE0 && b0 <= 0xEF) {
            needed = 2;
            cp = b0 & 0x0F;
            lower = b0 == 0xE0 ? 0xA0 : 0x80;
            upper = b0 == 0xED ? 0x9F : 0xBF; // no surrogates
        } else if (b0 >= 0xF0 && b0 <= 0xF4) {
            needed = 3;
            cp = b0 & 0x07;
            lower = b0 == 0xF0 ? 0x90 : 0x80;
            upper = b0 == 0xF4 ? 0x8F : 0xBF;
        } else {
            out.push_back(U'\uFFFD');
            ++i;
            continue;
        }
        std::size_t j = i + 1;
        bool complete = true;
        for (int k = 0; k < needed; ++k, ++j) {
            if (j >= n) {
                complete = false;
                break;
            }
            const auto b = static_cast<unsigned char>(bytes[j]);
            if (b < lower || b > upper) {
                complete = false;
                break;
            }
            lower = 0x80;
            upper = 0xBF;
            // Each continuation byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC.
            cp = (cp << 6) | (b & 0x3F);
        }
        if (!complete) {
            out.push_back(U'\uFFFD'); // the bytes read so far form one ill-formed subpart
            // The byte that broke the sequence is not consumed, as it may start a new one: E2 82
            // 41 gives U+FFFD and then "A".
            i = j;
            continue;
        }
        out.push_back(cp);
        i = j;
    }
    return out;
}

bool isValidUtf8(std::string_view bytes) {
    if (std::all_of(bytes.begin(), bytes.end(), [](char b) { return (b & 0x80) == 0; })) {
        return true;
    }
    const std::u32string decoded = decodeUtf8(bytes);
    if (decoded.find(U'\uFFFD') == std::u32string::npos) {
        return true;
    }
    // An ill-formed sequence comes back as EF BF BD, which differs from the bytes it replaced, so
    // equality proves that the input was well-formed.
    return encodeUtf8(decoded) == bytes; // U+FFFD written out in the input itself
}

// The limits follow from the payload of one, two and three bytes: 7, 11 and 16 bits.
void appendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

std::string encodeUtf8(std::u32string_view codePoints) {
    std::string out;
    out.reserve(codePoints.size());
    for (char32_t c : codePoints) {
        appendUtf8(out, c);
    }
    return out;
}

std::string_view utf8PrefixOfAtMost(std::string_view text, std::size_t size) {
    if (text.size() <= size) {
        return text;
    }
    // Step back over continuation bytes (10xxxxxx) to the start of the sequence cut through.
    while (size > 0 && (static_cast<unsigned char>(text[size]) & 0xC0) == 0x80) {
        --size;
    }
    return text.substr(0, size);
}

} // namespace dovrel
