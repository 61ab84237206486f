// Web-view decisions as pure functions.
#include "app/WebViewPolicies.h"

#include "base/Utf8.h"

#include <algorithm>

namespace dovrel {
namespace {

constexpr std::size_t kMaxNameBytes = 200;

// Cuts `text` to at most `size` bytes without splitting a UTF-8 sequence.
std::string_view prefixOfAtMost(std::string_view text, std::size_t size) {
    if (text.size() <= size) {
        return text;
    }
    while (size > 0 && (static_cast<unsigned char>(text[size]) & 0xC0) == 0x80) {
        --size;
    }
    return text.substr(0, size);
}

} // namespace

NavigationDecision decideNavigation(std::string_view, bool engineMarksDownload) {
    return engineMarksDownload ? NavigationDecision::Download : NavigationDecision::Allow;
}

NavigationDecision decideResponse(bool canShow) {
    return canShow ? NavigationDecision::Allow : NavigationDecision::Download;
}

std::string safeDownloadName(std::string_view suggested) {
    // The last path component, whichever separator the server used.
    if (const std::size_t slash = suggested.find_last_of("/\\"); slash != std::string_view::npos) {
        suggested.remove_prefix(slash + 1);
    }
    std::string name;
    const std::string valid = isValidUtf8(suggested) ? std::string(suggested) : std::string();
    for (char c : valid) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 && byte != 0x7F) {
            name.push_back(c);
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
            prefixOfAtMost(std::string_view(name).substr(0, name.size() - extension.size()),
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

AfterProcessEnd afterProcessEnd(std::span<const std::chrono::steady_clock::time_point> ends,
                                std::chrono::steady_clock::time_point now) {
    const auto recent = std::ranges::count_if(
        ends, [&](auto end) { return end <= now && now - end <= kQuickEndWindow; });
    return recent >= kMaxQuickEnds ? AfterProcessEnd::ShowErrorPage : AfterProcessEnd::Reload;
}

} // namespace dovrel
