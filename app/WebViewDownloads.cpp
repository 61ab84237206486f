// Download names: what a server suggests, made safe and numbered until one is free.
#include "app/WebViewDownloads.h"

#include "base/Utf8.h"

#include <algorithm>
#include <string>
#include <unicode/uchar.h>

namespace dovrel {
namespace {

constexpr std::size_t kMaxNameBytes = 200;

} // namespace

std::string safeDownloadName(std::string_view suggested) {
    // The last path component, whichever separator the server used.
    if (const std::size_t slash = suggested.find_last_of("/\\"); slash != std::string_view::npos) {
        suggested.remove_prefix(slash + 1);
    }
    // No control characters (C0, DEL, C1) and no format characters: bidirectional overrides
    // and invisible marks would let "invoice\u202Efdp.sh" show as a PDF.
    std::string name;
    if (isValidUtf8(suggested)) {
        for (const char32_t c : decodeUtf8(suggested)) {
            const auto type = u_charType(UChar32(c));
            if (type != U_CONTROL_CHAR && type != U_FORMAT_CHAR) {
                appendUtf8(name, c);
            }
        }
    }
    // Leading dots (hidden files, "." and "..") and surrounding spaces go.
    const std::size_t start = name.find_first_not_of(". ");
    name = start == std::string::npos ? std::string() : name.substr(start);
    while (!name.empty() && name.back() == ' ') {
        name.pop_back();
    }
    if (name.empty()) {
        return "download";
    }
    if (name.size() > kMaxNameBytes) {
        // Keep the extension (a short one) and shorten the stem.
        const std::size_t dot = name.rfind('.');
        const std::string_view extension = dot != std::string::npos && name.size() - dot <= 16
                                               ? std::string_view(name).substr(dot)
                                               : std::string_view();
        const std::string stem(
            utf8PrefixOfAtMost(std::string_view(name).substr(0, name.size() - extension.size()),
                               kMaxNameBytes - extension.size()));
        name = stem + std::string(extension);
    }
    return name;
}

std::string numberedName(std::string_view name, unsigned n) {
    const std::size_t dot = std::min(name.find('.'), name.size());
    return std::string(name.substr(0, dot)) + " (" + std::to_string(n) + ")" +
           std::string(name.substr(dot));
}

std::optional<std::string> chooseDownloadPath(std::string_view folder, std::string_view suggested,
                                              const WebViewPolicy::Reserve& reserve) {
    // An empty or wholly unsafe suggestion is saved as "download" (see safeDownloadName).
    const std::string name = safeDownloadName(suggested);
    std::string base(folder);
    if (base.empty() || base.back() != '/') {
        base += '/';
    }
    for (unsigned n = 0; n <= kMaxDownloadNumber; ++n) {
        std::string path = base + (n == 0 ? name : numberedName(name, n));
        if (reserve(path)) {
            return path;
        }
    }
    return std::nullopt;
}

} // namespace dovrel
