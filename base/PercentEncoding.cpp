// The URL Standard's percent-encode sets.
#include "base/PercentEncoding.h"

#include "base/Ascii.h"
#include "base/Utf8.h"

namespace dovrel {
namespace {

// Decides which code points a URL component must escape, and turns text into %XX form and back.
// Encoding asks inPercentEncodeSet about the whole code point first, then either copies it or
// escapes its UTF-8 bytes, while decoding works on bytes and needs no set. No state is kept
// between calls.
int hexValue(char c) {
    return ascii::hexValue(char32_t(static_cast<unsigned char>(c)));
}

// Controls, DEL and non-ASCII are in each set, so `extra` lists only printable ASCII.
bool inSet(char32_t c, std::u32string_view extra) {
    return c < 0x20 || c > 0x7E || extra.find(c) != std::u32string_view::npos;
}

} // namespace

bool inPercentEncodeSet(char32_t c, PercentEncodeSet set) {
    switch (set) {
    case PercentEncodeSet::C0Control:
        return inSet(c, U"");
    case PercentEncodeSet::Fragment:
        return inSet(c, U" \"<>`");
    case PercentEncodeSet::Query:
        return inSet(c, U" \"#<>");
    case PercentEncodeSet::SpecialQuery:
        return inSet(c, U" \"#<>'");
    case PercentEncodeSet::Path:
        return inSet(c, U" \"#<>?^`{}");
    case PercentEncodeSet::Userinfo:
        return inSet(c, U" \"#<>?^`{}/:;=@[\\]|");
    case PercentEncodeSet::Component:
        return inSet(c, U" \"#<>?^`{}/:;=@[\\]|$%&+,");
    case PercentEncodeSet::FormUrlencoded:
        return inSet(c, U" \"#<>?^`{}/:;=@[\\]|$%&+,!'()~");
    }
    return true;
}

void appendPercentEncoded(std::string& out, char32_t c, PercentEncodeSet set) {
    if (!inPercentEncodeSet(c, set)) {
        // Only 0x20 to 0x7E can get here, so the cast to one byte loses nothing.
        out.push_back(static_cast<char>(c));
        return;
    }
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string bytes;
    appendUtf8(bytes, c);
    for (unsigned char b : bytes) {
        out.push_back('%');
        out.push_back(kHex[b >> 4]);
        out.push_back(kHex[b & 0xF]);
    }
}

std::string percentDecode(std::string_view input) {
    std::string out;
    out.reserve(input.size());
    for (std::size_t i = 0; i < input.size(); ++i) {
        // A % with fewer than two characters after it is kept: "%4" stays "%4", while "%41"
        // becomes "A".
        if (input[i] == '%' && i + 2 < input.size()) {
            int hi = hexValue(input[i + 1]);
            int lo = hexValue(input[i + 2]);
            if (hi >= 0 && lo >= 0) {
                out.push_back(static_cast<char>(hi * 16 + lo));
                i += 2;
                continue;
            }
        }
        out.push_back(input[i]);
    }
    return out;
}

} // namespace dovrel
