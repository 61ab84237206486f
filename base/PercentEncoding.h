// Thread: any. Percent-encoding and -decoding with the URL Standard's encode sets.
#pragma once

#include <string>
#include <string_view>

namespace dovrel {

enum class PercentEncodeSet {
    C0Control,
    Fragment,
    Query,
    SpecialQuery,
    Path,
    Userinfo,
    Component,
    FormUrlencoded,
};

bool inPercentEncodeSet(char32_t c, PercentEncodeSet set);

// Appends `c` as UTF-8, percent-encoding each byte when `c` is in `set`.
void appendPercentEncoded(std::string& out, char32_t c, PercentEncodeSet set);

// Every %XX with two hex digits becomes its byte; everything else is kept.
std::string percentDecode(std::string_view input);

} // namespace dovrel
