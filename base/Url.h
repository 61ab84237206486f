// An absolute URL and its serialised components.
//
// The parser here accepts the hierarchical form `scheme://host[:port][/path][?query][#fragment]`
// with an ASCII host and normalises scheme, host and default port; it refuses every other form
// rather than guess. It is the front of the full WHATWG parser, which replaces its body without
// changing this interface.
#pragma once

#include "base/Error.h"

#include <optional>
#include <string>
#include <string_view>

namespace dovrel {

class Url {
public:
    static Result<Url> parse(std::string_view input);

    const std::string& href() const { return href_; }
    std::string protocol() const { return scheme_ + ":"; } // "https:"
    const std::string& scheme() const { return scheme_; }
    const std::string& hostname() const { return hostname_; }
    std::string host() const; // hostname plus ":port" when the port is not the default
    std::optional<std::uint16_t> port() const { return port_; }
    const std::string& pathname() const { return pathname_; }
    const std::string& search() const { return search_; }
    const std::string& hash() const { return hash_; }
    std::string origin() const; // "scheme://host[:port]"

    friend bool operator==(const Url& a, const Url& b) { return a.href_ == b.href_; }

private:
    std::string href_;
    std::string scheme_;
    std::string hostname_;
    std::optional<std::uint16_t> port_; // absent when default or not given
    std::string pathname_;
    std::string search_;
    std::string hash_;
};

} // namespace dovrel
