// Parsing of absolute hierarchical URLs into normalised components.
#include "base/Url.h"

#include <algorithm>
#include <charconv>

namespace dovrel {
namespace {

struct SpecialScheme {
    std::string_view name;
    std::uint16_t defaultPort;
};
constexpr SpecialScheme kSpecialSchemes[] = {
    {"http", 80}, {"https", 443}, {"ws", 80}, {"wss", 443}, {"ftp", 21}};

std::string lower(std::string_view s) {
    std::string out(s);
    std::ranges::transform(out, out.begin(), [](unsigned char c) {
        return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
    });
    return out;
}

bool isSchemeText(std::string_view s) {
    auto alpha = [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    };
    if (s.empty() || !alpha(s[0])) {
        return false;
    }
    return std::ranges::all_of(s, [&](char c) {
        return alpha(c) || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
    });
}

bool isHostText(std::string_view s) {
    return !s.empty() && std::ranges::all_of(s, [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               c == '-' || c == '.';
    });
}

bool isVisibleAscii(std::string_view s) {
    return std::ranges::all_of(s, [](char c) { return c > 0x20 && c < 0x7f; });
}

} // namespace

Result<Url> Url::parse(std::string_view input) {
    if (!isVisibleAscii(input)) {
        return fail("unsupported characters in URL \"" + std::string(input) + "\"");
    }
    Url url;
    std::size_t colon = input.find("://");
    if (colon == std::string_view::npos || !isSchemeText(input.substr(0, colon))) {
        return fail("relative URL without a base: \"" + std::string(input) + "\"");
    }
    url.scheme_ = lower(input.substr(0, colon));
    std::string_view rest = input.substr(colon + 3);

    std::size_t authorityEnd = rest.find_first_of("/?#");
    std::string_view authority = rest.substr(0, authorityEnd);
    rest = authorityEnd == std::string_view::npos ? std::string_view{} : rest.substr(authorityEnd);
    if (authority.find('@') != std::string_view::npos) {
        return fail("credentials in URLs are not supported: \"" + std::string(input) + "\"");
    }
    std::string_view hostText = authority;
    if (auto portColon = authority.rfind(':'); portColon != std::string_view::npos) {
        hostText = authority.substr(0, portColon);
        std::string_view portText = authority.substr(portColon + 1);
        if (!portText.empty()) {
            unsigned value = 0;
            auto [end, ec] =
                std::from_chars(portText.data(), portText.data() + portText.size(), value);
            if (ec != std::errc{} || end != portText.data() + portText.size() || value > 65535) {
                return fail("invalid port in URL \"" + std::string(input) + "\"");
            }
            url.port_ = static_cast<std::uint16_t>(value);
        }
    }
    if (!isHostText(hostText)) {
        return fail("invalid host in URL \"" + std::string(input) + "\"");
    }
    url.hostname_ = lower(hostText);
    for (const auto& special : kSpecialSchemes) {
        if (special.name == url.scheme_ && url.port_ == special.defaultPort) {
            url.port_.reset();
        }
    }

    std::size_t hashAt = rest.find('#');
    if (hashAt != std::string_view::npos) {
        url.hash_ = hashAt + 1 < rest.size() ? std::string(rest.substr(hashAt)) : "";
        rest = rest.substr(0, hashAt);
    }
    std::size_t queryAt = rest.find('?');
    if (queryAt != std::string_view::npos) {
        url.search_ = queryAt + 1 < rest.size() ? std::string(rest.substr(queryAt)) : "";
        rest = rest.substr(0, queryAt);
    }
    url.pathname_ = rest.empty() ? "/" : std::string(rest);
    if (url.pathname_.find("/.") != std::string::npos) {
        return fail("dot segments in URL paths are not supported: \"" + std::string(input) + "\"");
    }

    url.href_ = url.scheme_ + "://" + url.host() + url.pathname_;
    url.href_ += queryAt != std::string_view::npos ? (url.search_.empty() ? "?" : url.search_) : "";
    url.href_ += hashAt != std::string_view::npos ? (url.hash_.empty() ? "#" : url.hash_) : "";
    return url;
}

std::string Url::host() const {
    return port_ ? hostname_ + ":" + std::to_string(*port_) : hostname_;
}

std::string Url::origin() const {
    return scheme_ + "://" + host();
}

} // namespace dovrel
