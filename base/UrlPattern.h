// Thread: any. URL patterns as the URL Pattern Standard defines them: built from a constructor
// string or an init record, compiled per component, and matched against URLs or init records.
#pragma once

#include "base/Error.h"
#include "base/RegExp.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace dovrel {

class Url;

enum class UrlPatternComponent {
    Protocol,
    Username,
    Password,
    Hostname,
    Port,
    Pathname,
    Search,
    Hash
};
inline constexpr std::size_t kUrlPatternComponents = 8;
inline constexpr std::array<std::string_view, kUrlPatternComponents> kUrlPatternComponentNames = {
    "protocol", "username", "password", "hostname", "port", "pathname", "search", "hash"};

// The dictionary form: each component, and a base URL that fills the ones not given.
struct UrlPatternInit {
    std::array<std::optional<std::string>, kUrlPatternComponents> components;
    std::optional<std::string> baseURL;

    std::optional<std::string>& operator[](UrlPatternComponent c) {
        return components[std::size_t(c)];
    }
    const std::optional<std::string>& operator[](UrlPatternComponent c) const {
        return components[std::size_t(c)];
    }
};

struct UrlPatternOptions {
    bool ignoreCase = false;
};

struct UrlPatternComponentResult {
    std::string input;
    // Group names in order; an absent value is a group that did not take part.
    std::vector<std::pair<std::string, std::optional<std::string>>> groups;
};

struct UrlPatternResult {
    std::array<UrlPatternComponentResult, kUrlPatternComponents> components;
    const UrlPatternComponentResult& operator[](UrlPatternComponent c) const {
        return components[std::size_t(c)];
    }
};

// What a pattern is matched against.
struct UrlPatternInput {
    // A URL string with an optional base URL string, or an init record.
    std::optional<std::string> url;
    std::optional<std::string> baseURL;
    std::optional<UrlPatternInit> init;
};

class UrlPattern {
public:
    // From a constructor string such as "https://*.example.com/*", resolved against `baseURL`.
    static Result<UrlPattern> create(std::string_view pattern, std::optional<std::string> baseURL,
                                     UrlPatternOptions options = {});
    static Result<UrlPattern> create(const UrlPatternInit& init, UrlPatternOptions options = {});

    // The components a constructor string names, before any defaults are applied.
    static Result<UrlPatternInit> parseConstructorString(std::string_view pattern);

    // The canonical pattern string of a component.
    const std::string& component(UrlPatternComponent c) const {
        return components_[std::size_t(c)].patternString;
    }
    bool hasRegExpGroups() const;

    // Matches; nothing when the input does not match or is not a URL. An error when the input
    // itself is malformed as a call (an init record together with a base URL string).
    Result<std::optional<UrlPatternResult>> exec(const UrlPatternInput& input) const;
    bool test(std::string_view url) const;
    bool test(const Url& url) const;

    struct Compiled {
        enum class Kind { Exact, Anything, PrefixThenAnything, Expression };
        std::string patternString;
        std::vector<std::string> groupNames;
        // Per group: an empty capture is reported as unmatched. For an optional group without
        // prefix or suffix, ECMAScript rejects an iteration that matches nothing, leaving the
        // group unmatched; ICU keeps the empty capture.
        std::vector<bool> emptyIsUnmatched;
        bool hasRegExpGroups = false;
        Kind kind = Kind::Expression;
        std::string fixed; // Exact: the whole text; PrefixThenAnything: the prefix
        std::optional<RegExp> regexp;

        // Whether `input` matches, without collecting groups.
        bool matches(std::string_view input) const;
        // The groups' values when `input` matches.
        std::optional<std::vector<std::optional<std::string>>>
        match(const std::string& input) const;
    };

private:
    std::optional<UrlPatternResult>
    matchComponents(const std::array<std::string, kUrlPatternComponents>& values) const;

    std::array<Compiled, kUrlPatternComponents> components_;
};

// Compiles the URL pattern of a remote access rule: the constructor string with a missing or
// empty search or hash read as "*", and a missing, empty or "/" pathname read as "*".
Result<UrlPattern> compileRemoteUrlPattern(std::string_view pattern);

} // namespace dovrel
