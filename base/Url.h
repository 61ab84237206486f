// Thread: any. URLs as the URL Standard defines them: the record, the basic URL parser (with the
// state overrides that component canonicalisation needs), serialisation and origins.
#pragma once

#include "base/Error.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace dovrel {

class Url {
public:
    // The parser's states; the ones a component may be parsed from are listed first.
    enum class State {
        SchemeStart,
        Hostname,
        Port,
        PathStart,
        OpaquePath,
        Query,
        Fragment,
        Scheme,
        NoScheme,
        SpecialRelativeOrAuthority,
        PathOrAuthority,
        Relative,
        RelativeSlash,
        SpecialAuthoritySlashes,
        SpecialAuthorityIgnoreSlashes,
        Authority,
        Host,
        File,
        FileSlash,
        FileHost,
        Path,
    };

    // Parses UTF-8 `input` against an optional base. Ill-formed UTF-8 is read as U+FFFD.
    static Result<Url> parse(std::string_view input, const Url* base = nullptr);
    static Result<Url> parse(std::string_view input, std::string_view base);

    // Runs the basic URL parser on this URL from `stateOverride`, as the component setters and
    // pattern canonicalisation do. A failure leaves the URL as the parser left it.
    Result<void> parseWithStateOverride(std::string_view input, State stateOverride);

    // Serialisations of the whole URL and of its components.
    std::string href() const;
    std::string protocol() const { return scheme_ + ":"; }
    const std::string& scheme() const { return scheme_; }
    const std::string& username() const { return username_; }
    const std::string& password() const { return password_; }
    std::string host() const;     // hostname and ":port" when there is a port
    std::string hostname() const; // "" when the URL has no host
    std::string port() const;     // "" or the decimal port
    std::optional<std::uint16_t> portNumber() const { return port_; }
    std::string pathname() const;
    std::string search() const; // "" or "?query"
    std::string hash() const;   // "" or "#fragment"
    // The origin: "scheme://host[:port]" for a tuple origin, "null" for an opaque one.
    std::string origin() const;

    bool isSpecial() const;
    bool hasHost() const { return host_.has_value(); }
    bool hasOpaquePath() const { return opaquePath_.has_value(); }
    const std::optional<std::string>& query() const { return query_; }
    const std::optional<std::string>& fragment() const { return fragment_; }

    // Direct edits used by component canonicalisation.
    void setUsername(std::string_view value);
    void setPassword(std::string_view value);
    void setScheme(std::string scheme) { scheme_ = std::move(scheme); }
    void setOpaquePath(std::string path) { opaquePath_ = std::move(path); }
    void clearPath() {
        path_.clear();
        opaquePath_.reset();
    }

    friend bool operator==(const Url& a, const Url& b) { return a.href() == b.href(); }

private:
    friend class UrlParser;

    std::string scheme_;
    std::string username_;
    std::string password_;
    std::optional<std::string> host_; // serialised host; "" is the empty host
    std::optional<std::uint16_t> port_;
    std::vector<std::string> path_;
    std::optional<std::string> opaquePath_;
    std::optional<std::string> query_;
    std::optional<std::string> fragment_;
};

// Same scheme, host and port: `url` can be written relative to `base` without an authority.
bool sameSchemeHostAndPort(const Url& url, const Url& base);
// Same scheme and host (domain), whatever the ports.
bool sameSchemeAndHost(const Url& url, const Url& other);

// The default port of a special scheme, if it has one.
std::optional<std::uint16_t> defaultPort(std::string_view scheme);
bool isSpecialScheme(std::string_view scheme);

} // namespace dovrel
