// Thread: any. Reading request headers the way every bridge carrier does.
#pragma once

#include "base/Ascii.h"
#include "platform/NativeWebView.h"

#include <algorithm>
#include <string>
#include <string_view>

namespace dovrel {

// The first header named `name` (compared without regard to ASCII case), or null.
inline const std::string* findHeader(const HttpHeaders& headers, std::string_view name) {
    for (const auto& [n, v] : headers) {
        if (ascii::equalsIgnoringCase(n, name)) {
            return &v;
        }
    }
    return nullptr;
}

// Whether `value` is a header value the bridge accepts: tabs and printable ASCII only.
inline bool isPrintableHeaderValue(std::string_view value) {
    return std::ranges::all_of(value, [](char c) {
        const auto b = static_cast<unsigned char>(c);
        return b == '\t' || (b >= 0x20 && b <= 0x7E);
    });
}

} // namespace dovrel
