// URL patterns: the constructor-string parser, init processing, component canonicalisation,
// compilation and matching.
#include "base/UrlPattern.h"

#include "base/Ascii.h"
#include "base/Url.h"
#include "base/UrlPatternParser.h"
#include "base/Utf8.h"

#include <algorithm>
#include <functional>

namespace dovrel {
namespace {

using urlpattern::Options;
using urlpattern::Part;
using urlpattern::PartType;
using urlpattern::Text;
using urlpattern::Token;
using urlpattern::TokenType;
using C = UrlPatternComponent;

// Pattern parsing works on decoded text, where one element is one code point, while components and
// match input stay UTF-8. Token indexes therefore count code points and must not be used on the
// UTF-8 strings.
Text toText(std::string_view utf8) {
    return decodeUtf8(utf8);
}
std::string toUtf8(const Text& text) {
    return encodeUtf8(text);
}

const Options kDefaultOptions{};
// The first two values are the delimiter that ends a named group and the prefix a group may
// absorb. A hostname group such as :sub stops at a dot; a pathname group stops at a slash and
// takes the slash before it as its prefix.
const Options kHostnameOptions{U".", U"", false};
const Options kPathnameOptions{U"/", U"/", false};

// Used in two ways: a protocol pattern is tried against each name, and a literal protocol in
// processInit is looked up here.
constexpr std::string_view kSpecialSchemeNames[] = {"ftp", "file", "http", "https", "ws", "wss"};

// --- canonicalisation of component text --------------------------------------------------

// Components are canonicalised as parts of a special URL, so that hosts get domain processing
// and paths and queries the special-scheme rules.
Url dummyUrl() {
    // Parsed once on first use, then handed out by copy, because the callers change the copy they
    // get.
    static const Url dummy = Url::parse("https://dummy.invalid/").value();
    return dummy;
}

// Empty text passes unchanged. "HTTPS" becomes "https"; "1x" fails because a digit is accepted
// only after the first character.
Result<std::string> canonicalizeProtocol(const std::string& value) {
    if (value.empty()) {
        return value;
    }
    // The scheme rule of the URL parser: an ASCII letter, then letters, digits, + - .
    std::string out;
    for (std::size_t i = 0; i < value.size(); ++i) {
        const char c = value[i];
        // A byte of 0x80 or above converts to a value outside ASCII whether char is signed or not,
        // so non-ASCII text fails here.
        const bool ok = ascii::isAlpha(char32_t(c)) ||
                        (i > 0 && ((c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.'));
        if (!ok) {
            return fail("invalid protocol \"" + value + "\"");
        }
        out.push_back(c >= 'A' && c <= 'Z' ? char(c + 32) : c);
    }
    return out;
}

// Runs the URL parser on `value` from `state` inside `dummy` and reads the component back.
Result<std::string> parseComponent(const std::string& value, Url dummy, Url::State state,
                                   std::string (*read)(const Url&), std::string_view what) {
    // An empty component is returned without running the parser, so it cannot fail and no state
    // has to cope with empty input.
    if (value.empty()) {
        return value;
    }
    // The dummy was taken by value, so whatever a failed parse leaves in it is thrown away.
    if (auto parsed = dummy.parseWithStateOverride(value, state); !parsed) {
        return fail("invalid " + std::string(what) + " \"" + value + "\"");
    }
    return read(dummy);
}

// The setter reports no failure, so this always succeeds; the Result type is there to fit the
// signature asCallback takes.
Result<std::string> canonicalizeUsername(const std::string& value) {
    Url dummy = dummyUrl();
    dummy.setUsername(value);
    return dummy.username();
}

Result<std::string> canonicalizePassword(const std::string& value) {
    Url dummy = dummyUrl();
    dummy.setPassword(value);
    return dummy.password();
}

Result<std::string> canonicalizeHostname(const std::string& value) {
    return parseComponent(
        value, dummyUrl(), Url::State::Hostname, [](const Url& u) { return u.hostname(); },
        "hostname");
}

// Checks characters only and does not parse the address, so a fragment such as "[::" passes when a
// pattern splits the address into pieces. "[::AB]" becomes "[::ab]"; a dot is refused.
Result<std::string> canonicalizeIpv6Hostname(const std::string& value) {
    std::string out;
    for (char c : value) {
        const bool hex = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
        if (!hex && c != '[' && c != ']' && c != ':') {
            return fail("invalid IPv6 hostname \"" + value + "\"");
        }
        out.push_back(c >= 'A' && c <= 'Z' ? char(c + 32) : c);
    }
    return out;
}

// The parser drops a port that is the scheme's default: with protocol "https", "443" becomes "",
// and with no protocol it stays "443". processInit passes the protocol; create passes none and
// clears a default port itself before compiling.
Result<std::string> canonicalizePort(const std::string& value,
                                     const std::optional<std::string>& protocol) {
    Url dummy; // no scheme unless given, so that no default port is dropped here
    if (protocol) {
        dummy.setScheme(*protocol);
    }
    return parseComponent(
        value, std::move(dummy), Url::State::Port, [](const Url& u) { return u.port(); }, "port");
}

Result<std::string> canonicalizePathname(const std::string& value) {
    // A relative pattern path is parsed behind "/-" so that it stays relative.
    const bool leadingSlash = !value.empty() && value[0] == '/';
    // The dummy starts with the path of its own URL, which has to go first so that the result
    // holds only the parsed value.
    Url dummy = dummyUrl();
    dummy.clearPath();
    // With the "-" in front, ".." becomes the segment "-.." and is not resolved as a parent step.
    // "a b" is parsed as "/-a b", gives "/-a%20b", and loses its first two characters again below.
    auto result = parseComponent(
        leadingSlash || value.empty() ? value : "/-" + value, std::move(dummy),
        Url::State::PathStart, [](const Url& u) { return u.pathname(); }, "pathname");
    if (!result || leadingSlash || value.empty()) {
        return result;
    }
    // Dot segments can remove the added "-": "x/.." is parsed as "/-x/.." and gives "/", one
    // character long. Without the clamp, substr(2) would throw on it.
    return result->substr(std::min<std::size_t>(2, result->size()));
}

Result<std::string> canonicalizeOpaquePathname(const std::string& value) {
    Url dummy;
    // Setting the path, even to an empty string, makes hasOpaquePath() true, so the parsed text is
    // collected as one string and not as segments.
    dummy.setOpaquePath("");
    return parseComponent(
        value, std::move(dummy), Url::State::OpaquePath, [](const Url& u) { return u.pathname(); },
        "pathname");
}

// Reads query() and not search(), because component values are kept without the leading "?". The
// hash below is read without its "#" for the same reason.
Result<std::string> canonicalizeSearch(const std::string& value) {
    return parseComponent(
        value, dummyUrl(), Url::State::Query, [](const Url& u) { return u.query().value_or(""); },
        "search");
}

Result<std::string> canonicalizeHash(const std::string& value) {
    return parseComponent(
        value, dummyUrl(), Url::State::Fragment,
        [](const Url& u) { return u.fragment().value_or(""); }, "hash");
}

// Wraps a UTF-8 canonicaliser as the pattern parser's encoding callback.
urlpattern::EncodingCallback asCallback(Result<std::string> (*canonicalize)(const std::string&)) {
    // Only the function pointer is captured, by value, so the callback may outlive this call. A
    // canonicaliser's failure is passed on as the callback's own.
    return [canonicalize](const Text& text) -> Result<Text> {
        DOVREL_TRY_ASSIGN(auto out, canonicalize(toUtf8(text)));
        return toText(out);
    };
}

// --- compiling a component ------------------------------------------------------------------

bool hasLineTerminator(std::string_view s) {
    // These are the four characters that "." does not match in an ECMAScript regular expression.
    // The direct wildcard kinds must refuse them too, or they would accept input that the
    // equivalent expression rejects.
    return s.find_first_of("\n\r") != std::string_view::npos ||
           s.find("\xE2\x80\xA8") != std::string_view::npos ||
           s.find("\xE2\x80\xA9") != std::string_view::npos;
}

// Turns one component's pattern text into its matcher: the text is parsed into parts, with
// `encode` canonicalising literal text, and the parts yield the normalised pattern string, the
// group names and the expression source. Invalid syntax, or text that `encode` refuses, fails the
// whole component.
Result<UrlPattern::Compiled> compileComponent(const std::string& input,
                                              const urlpattern::EncodingCallback& encode,
                                              const Options& options) {
    DOVREL_TRY_ASSIGN(auto parts, urlpattern::parsePatternString(toText(input), options, encode));
    UrlPattern::Compiled compiled;
    compiled.patternString = toUtf8(urlpattern::generatePatternString(parts, options));
    const auto generated = urlpattern::generateRegexp(parts, options);
    for (const Text& name : generated.names) {
        compiled.groupNames.push_back(toUtf8(name));
    }
    // Adds one flag per capturing part in part order, so flag g belongs to capture g in match().
    // In ECMAScript an optional group that matched only the empty string counts as not taken part:
    // "*?" against "" has to report an unmatched group, not "".
    for (const Part& part : parts) {
        if (part.type != PartType::FixedText) {
            compiled.emptyIsUnmatched.push_back(part.modifier == urlpattern::Modifier::Optional &&
                                                part.prefix.empty() && part.suffix.empty());
        }
    }
    compiled.hasRegExpGroups =
        std::ranges::any_of(parts, [](const Part& p) { return p.type == PartType::Regexp; });

    // Common shapes are matched directly; everything else by the regular expression.
    using Kind = UrlPattern::Compiled::Kind;
    const auto& p = parts;
    // The direct kinds compare bytes with == and starts_with, so a case-insensitive component has
    // to go through the expression.
    const bool plain = !options.ignoreCase;
    // No parts means an empty pattern; `fixed` stays empty and only empty input matches.
    if (plain && p.empty()) {
        compiled.kind = Kind::Exact;
    } else if (plain && p.size() == 1 && p[0].type == PartType::FixedText &&
               p[0].modifier == urlpattern::Modifier::None) {
        compiled.kind = Kind::Exact;
        compiled.fixed = toUtf8(p[0].value);
    } else if (plain && p.size() == 1 && p[0].type == PartType::FullWildcard &&
               p[0].modifier == urlpattern::Modifier::None && p[0].suffix.empty()) {
        compiled.kind = p[0].prefix.empty() ? Kind::Anything : Kind::PrefixThenAnything;
        compiled.fixed = toUtf8(p[0].prefix);
    } else {
        // Groups written by hand reach the engine here, so a malformed one fails at this point.
        // Only this kind sets `regexp`, and match() and matches() use it for no other kind.
        DOVREL_TRY_ASSIGN(compiled.regexp, RegExp::compile(generated.source, options.ignoreCase));
        compiled.kind = Kind::Expression;
    }
    return compiled;
}

// --- the constructor string -----------------------------------------------------------------

enum class ParserState {
    // Init and Authority only look ahead, for a ":" and for an "@". Once they know what the text
    // is, the parser rewinds to its start and reads the same tokens again in the right state.
    Init,
    Protocol,
    Authority,
    Username,
    Password,
    Hostname,
    Port,
    Pathname,
    Search,
    Hash,
    Done
};

class ConstructorStringParser {
public:
    explicit ConstructorStringParser(Text input) : input_(std::move(input)) {}

    Result<UrlPatternInit> run();

private:
    // Reading past the end gives the last token, the End token, so lookahead needs no bounds
    // checks. The token list must not be empty.
    const Token& safeToken(std::size_t index) const {
        return index < tokens_.size() ? tokens_[index] : tokens_.back();
    }
    // Tells a literal separator from the same character used as pattern syntax: the ":" that opens
    // ":id" is part of a Name token and does not count. Escaped characters, and those the lenient
    // tokenizer marks invalid, count like plain ones.
    bool isNonSpecialPatternChar(std::size_t index, char32_t value) const {
        const Token& t = safeToken(index);
        if (t.value.size() != 1 || t.value[0] != value) {
            return false;
        }
        return t.type == TokenType::Char || t.type == TokenType::EscapedChar ||
               t.type == TokenType::InvalidChar;
    }
    // A "?" either starts the search or makes the item before it optional. After a name, a custom
    // group, a closing brace or an asterisk it is a modifier, so ":id?" continues the component
    // while "foo?q" starts a search. An escaped "\?" passes the first test and starts a search
    // wherever it stands.
    bool isSearchPrefix() const {
        if (isNonSpecialPatternChar(tokenIndex_, '?')) {
            return true;
        }
        if (tokens_[tokenIndex_].value != U"?") {
            return false;
        }
        // With no token before it, the "?" has nothing to modify.
        if (tokenIndex_ == 0) {
            return true;
        }
        const TokenType previous = safeToken(tokenIndex_ - 1).type;
        return previous != TokenType::Name && previous != TokenType::Regexp &&
               previous != TokenType::Close && previous != TokenType::Asterisk;
    }
    bool nextIsAuthoritySlashes() const {
        return isNonSpecialPatternChar(tokenIndex_ + 1, '/') &&
               isNonSpecialPatternChar(tokenIndex_ + 2, '/');
    }
    // Cuts from the original input by token positions and not from token values, so escapes,
    // braces and groups reach the component compiler as they were written. The current token, the
    // separator, is left out.
    std::string makeComponentString() const {
        const std::size_t start = safeToken(componentStart_).index;
        const std::size_t end = tokens_[tokenIndex_].index;
        return toUtf8(input_.substr(start, end - start));
    }
    void rewind() {
        tokenIndex_ = componentStart_;
        // The main loop adds the increment after each step; zero makes it look at the start token
        // again, now in the new state.
        tokenIncrement_ = 0;
    }
    void rewindAndSetState(ParserState state) {
        rewind();
        state_ = state;
    }
    // changeState never asks for the field of Init, Authority or Done, so none_ stays empty.
    std::optional<std::string>& field(ParserState state) {
        switch (state) {
        case ParserState::Protocol:
            return result_[C::Protocol];
        case ParserState::Username:
            return result_[C::Username];
        case ParserState::Password:
            return result_[C::Password];
        case ParserState::Hostname:
            return result_[C::Hostname];
        case ParserState::Port:
            return result_[C::Port];
        case ParserState::Pathname:
            return result_[C::Pathname];
        case ParserState::Search:
            return result_[C::Search];
        case ParserState::Hash:
            return result_[C::Hash];
        default:
            return none_;
        }
    }
    void changeState(ParserState newState, std::size_t skip);
    Result<void> computeProtocolMatchesSpecialScheme();

    Text input_;
    std::vector<Token> tokens_;
    UrlPatternInit result_;
    std::optional<std::string> none_; // the field of states that fill none
    std::size_t componentStart_ = 0;
    std::size_t tokenIndex_ = 0;
    // Set to 1 at the start of each loop pass; a rewind or state change sets it to 0 because it
    // has already placed tokenIndex_.
    std::size_t tokenIncrement_ = 1;
    // While this is above zero the tokens are inside braces, where no separator ends a component.
    int groupDepth_ = 0;
    // Lets the colons of "[::1]" be told from the one that starts a port.
    int ipv6BracketDepth_ = 0;
    // Settled when the protocol ends; it decides whether an authority follows without "//" and
    // what a skipped pathname becomes.
    bool protocolMatchesSpecialScheme_ = false;
    ParserState state_ = ParserState::Init;
};

// Ends the current component, fills in the ones that were passed over, and starts the next
// component `skip` tokens further on.
void ConstructorStringParser::changeState(ParserState newState, std::size_t skip) {
    using S = ParserState;
    // Has to run before state_ and componentStart_ change, since both still describe the component
    // that ends here.
    if (state_ != S::Init && state_ != S::Authority && state_ != S::Done) {
        field(state_) = makeComponentString();
    }
    if (state_ != S::Init && newState != S::Done) {
        const bool fromBeforeHost = state_ == S::Protocol || state_ == S::Authority ||
                                    state_ == S::Username || state_ == S::Password;
        if (fromBeforeHost &&
            (newState == S::Port || newState == S::Pathname || newState == S::Search ||
             newState == S::Hash) &&
            !result_[C::Hostname]) {
            result_[C::Hostname] = "";
        }
        const bool fromBeforePath = fromBeforeHost || state_ == S::Hostname || state_ == S::Port;
        if (fromBeforePath && (newState == S::Search || newState == S::Hash) &&
            !result_[C::Pathname]) {
            // A URL with a special scheme never has an empty path, so "" here could not match one.
            result_[C::Pathname] = protocolMatchesSpecialScheme_ ? "/" : "";
        }
        if ((fromBeforePath || state_ == S::Pathname) && newState == S::Hash &&
            !result_[C::Search]) {
            result_[C::Search] = "";
        }
    }
    state_ = newState;
    // Steps over the separator. With skip 0 the current token becomes the first of the new
    // component, which is how a pathname keeps its slash.
    tokenIndex_ += skip;
    componentStart_ = tokenIndex_;
    tokenIncrement_ = 0;
}

// The protocol may itself be a pattern, so it is compiled and tried on each special name:
// "http{s}?" matches "http" and "https". Must be called while the current token is the ":" and
// componentStart_ is still the protocol's start.
Result<void> ConstructorStringParser::computeProtocolMatchesSpecialScheme() {
    DOVREL_TRY_ASSIGN(
        const auto component,
        compileComponent(makeComponentString(), asCallback(canonicalizeProtocol), kDefaultOptions));
    protocolMatchesSpecialScheme_ =
        std::ranges::any_of(kSpecialSchemeNames, [&](std::string_view s) {
            return component.match(std::string(s)).has_value();
        });
    return {};
}

Result<UrlPatternInit> ConstructorStringParser::run() {
    using S = ParserState;
    DOVREL_TRY_ASSIGN(auto tokens,
                      urlpattern::tokenize(input_, urlpattern::TokenizePolicy::Lenient));
    tokens_ = std::move(tokens);

    while (tokenIndex_ < tokens_.size()) {
        tokenIncrement_ = 1;
        const Token& token = tokens_[tokenIndex_];
        if (token.type == TokenType::End) {
            // The string ended without a protocol, so it is a relative pattern. Its first
            // character decides: "#top" is a hash, "?q" a search, anything else a pathname.
            // Earlier components stay absent, to be taken from a base URL.
            if (state_ == S::Init) {
                rewind();
                if (isNonSpecialPatternChar(tokenIndex_, '#')) {
                    changeState(S::Hash, 1);
                } else if (isSearchPrefix()) {
                    changeState(S::Search, 1);
                } else {
                    changeState(S::Pathname, 0);
                }
                tokenIndex_ += tokenIncrement_;
                continue;
            }
            // No "@", slash, search or hash was found, so the whole authority is a host and
            // perhaps a port, read again as such.
            if (state_ == S::Authority) {
                rewindAndSetState(S::Hostname);
                tokenIndex_ += tokenIncrement_;
                continue;
            }
            changeState(S::Done, 0);
            break;
        }
        if (token.type == TokenType::Open) {
            ++groupDepth_;
            tokenIndex_ += tokenIncrement_;
            continue;
        }
        // Inside braces, tokens are passed over until the matching close, so the "?" in "/a{?b}"
        // starts no search. The brace that closes the outer group goes on to the switch, where it
        // matches no separator.
        if (groupDepth_ > 0) {
            if (token.type == TokenType::Close) {
                --groupDepth_;
            } else {
                tokenIndex_ += tokenIncrement_;
                continue;
            }
        }
        switch (state_) {
        case S::Init:
            // The colon shows that there is a protocol; reading again from the start finds the
            // same colon in the Protocol state.
            if (isNonSpecialPatternChar(tokenIndex_, ':')) {
                rewindAndSetState(S::Protocol);
            }
            break;
        case S::Protocol:
            if (isNonSpecialPatternChar(tokenIndex_, ':')) {
                // Needs the protocol's text, so it comes before changeState moves the component
                // start.
                DOVREL_TRY(computeProtocolMatchesSpecialScheme());
                S next = S::Pathname;
                std::size_t skip = 1;
                if (nextIsAuthoritySlashes()) {
                    next = S::Authority;
                    // Passes ":", "/" and "/". A special scheme without the slashes still gets an
                    // authority, but only the colon is skipped.
                    skip = 3;
                } else if (protocolMatchesSpecialScheme_) {
                    next = S::Authority;
                }
                changeState(next, skip);
            }
            break;
        case S::Authority:
            // Until an "@" is seen, a ":" could start a password or a port, as in "user:pw@host"
            // and "host:80". So this state only settles which it is and leaves the splitting to
            // the states it rewinds into.
            if (isNonSpecialPatternChar(tokenIndex_, '@')) {
                rewindAndSetState(S::Username);
            } else if (isNonSpecialPatternChar(tokenIndex_, '/') || isSearchPrefix() ||
                       isNonSpecialPatternChar(tokenIndex_, '#')) {
                rewindAndSetState(S::Hostname);
            }
            break;
        case S::Username:
            if (isNonSpecialPatternChar(tokenIndex_, ':')) {
                changeState(S::Password, 1);
            } else if (isNonSpecialPatternChar(tokenIndex_, '@')) {
                changeState(S::Hostname, 1);
            }
            break;
        case S::Password:
            if (isNonSpecialPatternChar(tokenIndex_, '@')) {
                changeState(S::Hostname, 1);
            }
            break;
        case S::Hostname:
            if (isNonSpecialPatternChar(tokenIndex_, '[')) {
                ++ipv6BracketDepth_;
            } else if (isNonSpecialPatternChar(tokenIndex_, ']')) {
                --ipv6BracketDepth_;
            } else if (isNonSpecialPatternChar(tokenIndex_, ':') && ipv6BracketDepth_ == 0) {
                changeState(S::Port, 1);
            } else if (isNonSpecialPatternChar(tokenIndex_, '/')) {
                changeState(S::Pathname, 0);
            } else if (isSearchPrefix()) {
                changeState(S::Search, 1);
            } else if (isNonSpecialPatternChar(tokenIndex_, '#')) {
                changeState(S::Hash, 1);
            }
            break;
        case S::Port:
            if (isNonSpecialPatternChar(tokenIndex_, '/')) {
                changeState(S::Pathname, 0);
            } else if (isSearchPrefix()) {
                changeState(S::Search, 1);
            } else if (isNonSpecialPatternChar(tokenIndex_, '#')) {
                changeState(S::Hash, 1);
            }
            break;
        case S::Pathname:
            if (isSearchPrefix()) {
                changeState(S::Search, 1);
            } else if (isNonSpecialPatternChar(tokenIndex_, '#')) {
                changeState(S::Hash, 1);
            }
            break;
        case S::Search:
            // Further question marks belong to the search; only "#" ends it.
            if (isNonSpecialPatternChar(tokenIndex_, '#')) {
                changeState(S::Hash, 1);
            }
            break;
        case S::Hash:
        case S::Done:
            break;
        }
        tokenIndex_ += tokenIncrement_;
    }
    if (result_[C::Hostname] && !result_[C::Port]) {
        result_[C::Port] = "";
    }
    return result_;
}

// --- processing an init record --------------------------------------------------------------

enum class InitType { Pattern, Url };

// Text from a base URL is literal. In a pattern its special characters are escaped, so that a "*"
// in the base path matches only an asterisk.
std::string processBaseUrlString(const std::string& input, InitType type) {
    return type == InitType::Pattern ? toUtf8(urlpattern::escapePatternString(toText(input)))
                                     : input;
}

bool isAbsolutePathname(const std::string& input, InitType type) {
    if (input.empty()) {
        return false;
    }
    if (input[0] == '/') {
        return true;
    }
    if (type == InitType::Url || input.size() < 2) {
        return false;
    }
    // In a pattern the leading slash may be escaped, as in "\/a", or open a group, as in "{/a}".
    return (input[0] == '\\' || input[0] == '{') && input[1] == '/';
}

// Builds the eight components from defaults, then the base URL, then the given values, each
// overriding the one before. create() passes no default so that absent components can be told
// apart; exec() passes "" so that they are compared as empty.
Result<UrlPatternInit> processInit(const UrlPatternInit& init, InitType type,
                                   std::optional<std::string> defaultValue) {
    UrlPatternInit result;
    for (auto& component : result.components) {
        component = defaultValue;
    }
    // Asks about the caller's record and not about `result`, which may already hold defaults or
    // inherited values.
    auto given = [&](C c) {
        return init[c].has_value();
    };
    std::optional<Url> baseUrl;
    if (init.baseURL) {
        auto parsed = Url::parse(*init.baseURL);
        if (!parsed) {
            return fail("invalid base URL \"" + *init.baseURL + "\"");
        }
        baseUrl = std::move(*parsed);
        if (!given(C::Protocol)) {
            result[C::Protocol] = processBaseUrlString(baseUrl->scheme(), type);
        }
        // Credentials are inherited only when matching a URL. A pattern leaves them absent, so
        // those of its base URL do not narrow what it matches.
        if (type != InitType::Pattern && !given(C::Protocol) && !given(C::Hostname) &&
            !given(C::Port) && !given(C::Username)) {
            result[C::Username] = processBaseUrlString(baseUrl->username(), type);
        }
        if (type != InitType::Pattern && !given(C::Protocol) && !given(C::Hostname) &&
            !given(C::Port) && !given(C::Username) && !given(C::Password)) {
            result[C::Password] = processBaseUrlString(baseUrl->password(), type);
        }
        if (!given(C::Protocol) && !given(C::Hostname)) {
            result[C::Hostname] = processBaseUrlString(baseUrl->hostname(), type);
        }
        if (!given(C::Protocol) && !given(C::Hostname) && !given(C::Port)) {
            // Only digits or empty, so it needs no escaping.
            result[C::Port] = baseUrl->port();
        }
        if (!given(C::Protocol) && !given(C::Hostname) && !given(C::Port) && !given(C::Pathname)) {
            result[C::Pathname] = processBaseUrlString(baseUrl->pathname(), type);
        }
        if (!given(C::Protocol) && !given(C::Hostname) && !given(C::Port) && !given(C::Pathname) &&
            !given(C::Search)) {
            result[C::Search] = processBaseUrlString(baseUrl->query().value_or(""), type);
        }
        if (!given(C::Protocol) && !given(C::Hostname) && !given(C::Port) && !given(C::Pathname) &&
            !given(C::Search) && !given(C::Hash)) {
            result[C::Hash] = processBaseUrlString(baseUrl->fragment().value_or(""), type);
        }
    }

    // A given component is kept as written for a pattern, and canonicalised for a URL.
    const bool pattern = type == InitType::Pattern;
    // Pattern text cannot be canonicalised whole, since its syntax would be read as URL
    // characters; compileComponent does it later for the literal pieces alone.
    auto apply = [&](C c, std::string value, auto&& canonicalize) -> Result<void> {
        if (pattern) {
            result[c] = std::move(value);
            return {};
        }
        DOVREL_TRY_ASSIGN(auto canonical, canonicalize(value));
        result[c] = std::move(canonical);
        return {};
    };
    auto without = [](std::string value, char c, bool leading) {
        if (!value.empty() && (leading ? value.front() : value.back()) == c) {
            value.erase(leading ? 0 : value.size() - 1, 1);
        }
        return value;
    };
    // Reads the protocol when called, not when defined, so the Protocol step must have stored its
    // value first. The pathname function below depends on it in the same way.
    auto port = [&](const std::string& v) {
        return canonicalizePort(v, result[C::Protocol]);
    };
    auto pathname = [&](const std::string& v) {
        const std::string protocol = result[C::Protocol].value_or("");
        // An unknown protocol counts as special, so the path then gets the ordinary slash rules.
        const bool special = protocol.empty() || std::ranges::find(kSpecialSchemeNames, protocol) !=
                                                     std::end(kSpecialSchemeNames);
        return special ? canonicalizePathname(v) : canonicalizeOpaquePathname(v);
    };
    std::optional<std::string> resolvedPathname = init[C::Pathname];
    // An opaque base path has no directories to continue, so the pathname is then used as given.
    if (resolvedPathname && baseUrl && !baseUrl->hasOpaquePath() &&
        !isAbsolutePathname(*resolvedPathname, type)) {
        // A relative pathname continues the base URL's directory.
        const std::string basePath = processBaseUrlString(baseUrl->pathname(), type);
        // Keeps everything up to the last slash: base path "/a/x" with pathname "b" gives "/a/"
        // and then "/a/b".
        if (auto slash = basePath.rfind('/'); slash != std::string::npos) {
            resolvedPathname = basePath.substr(0, slash + 1) + *resolvedPathname;
        }
    }
    // The order matters: the protocol comes first because the port and pathname steps read its
    // result.
    const struct {
        C component;
        std::optional<std::string> value;
        std::function<Result<std::string>(const std::string&)> canonicalize;
    } steps[] = {
        {C::Protocol,
         init[C::Protocol] ? std::optional(without(*init[C::Protocol], ':', false)) : std::nullopt,
         canonicalizeProtocol},
        {C::Username, init[C::Username], canonicalizeUsername},
        {C::Password, init[C::Password], canonicalizePassword},
        {C::Hostname, init[C::Hostname], canonicalizeHostname},
        {C::Port, init[C::Port], port},
        {C::Pathname, resolvedPathname, pathname},
        {C::Search,
         init[C::Search] ? std::optional(without(*init[C::Search], '?', true)) : std::nullopt,
         canonicalizeSearch},
        {C::Hash, init[C::Hash] ? std::optional(without(*init[C::Hash], '#', true)) : std::nullopt,
         canonicalizeHash},
    };
    for (const auto& step : steps) {
        // A component that was not given keeps its inherited or default value.
        if (!step.value) {
            continue;
        }
        DOVREL_TRY(apply(step.component, *step.value, step.canonicalize));
    }
    return result;
}

// Recognises "[", and also "{[" and "\[", by the first two characters. This picks the character
// check for IPv6 text, because hostname parsing would fail on a partial address.
bool hostnamePatternIsIpv6(const std::string& value) {
    if (value.size() < 2) {
        return false;
    }
    return value[0] == '[' || ((value[0] == '{' || value[0] == '\\') && value[1] == '[');
}

} // namespace

// --- UrlPattern -----------------------------------------------------------------------------

std::optional<std::vector<std::optional<std::string>>>
UrlPattern::Compiled::match(const std::string& input) const {
    // Returns the captured groups, or nothing when the input does not match. An exact match has no
    // groups, so its empty vector still means success.
    switch (kind) {
    case Kind::Exact:
        if (input != fixed) {
            return std::nullopt;
        }
        return std::vector<std::optional<std::string>>{};
    case Kind::Anything:
        if (hasLineTerminator(input)) {
            return std::nullopt;
        }
        return std::vector<std::optional<std::string>>{input};
    case Kind::PrefixThenAnything:
        if (!input.starts_with(fixed) || hasLineTerminator(input)) {
            return std::nullopt;
        }
        // The prefix is not part of the capture: with `fixed` "/" the input "/a/b" yields "a/b".
        return std::vector<std::optional<std::string>>{input.substr(fixed.size())};
    case Kind::Expression: {
        // The first capture is at index 0, in line with emptyIsUnmatched and groupNames.
        auto groups = regexp->exec(input);
        if (groups) {
            for (std::size_t g = 0; g < groups->size() && g < emptyIsUnmatched.size(); ++g) {
                if (emptyIsUnmatched[g] && (*groups)[g] && (*groups)[g]->empty()) {
                    (*groups)[g].reset();
                }
            }
        }
        return groups;
    }
    }
    return std::nullopt;
}

// Fails only when the text cannot be tokenized or its protocol does not compile; other components
// are checked when the pattern is created.
Result<UrlPatternInit> UrlPattern::parseConstructorString(std::string_view pattern) {
    return ConstructorStringParser(toText(pattern)).run();
}

Result<UrlPattern> compileRemoteUrlPattern(std::string_view pattern) {
    DOVREL_TRY_ASSIGN(auto init, UrlPattern::parseConstructorString(pattern));
    if (!init[C::Protocol]) {
        return fail("a relative pattern needs a base URL");
    }
    for (C c : {C::Search, C::Hash}) {
        if (!init[c] || init[c]->empty()) {
            init[c] = "*";
        }
    }
    if (!init[C::Pathname] || init[C::Pathname]->empty() || *init[C::Pathname] == "/") {
        init[C::Pathname] = "*";
    }
    return UrlPattern::create(init);
}

Result<UrlPattern> UrlPattern::create(std::string_view pattern, std::optional<std::string> baseURL,
                                      UrlPatternOptions options) {
    DOVREL_TRY_ASSIGN(auto init, parseConstructorString(pattern));
    // Without a protocol or a base there is nothing to resolve the pattern against. With a base,
    // processInit fills in what is absent.
    if (!baseURL && !init[C::Protocol]) {
        return fail("a relative pattern needs a base URL");
    }
    init.baseURL = std::move(baseURL);
    return create(init, options);
}

// Completes the record first and compiles afterwards, so each component has a value by the time it
// is dereferenced. The first error ends the work and no partly built pattern is returned.
Result<UrlPattern> UrlPattern::create(const UrlPatternInit& init, UrlPatternOptions options) {
    DOVREL_TRY_ASSIGN(auto processed, processInit(init, InitType::Pattern, std::nullopt));
    UrlPatternInit& p = processed;
    // What neither the record nor its base settled matches anything.
    for (auto& component : p.components) {
        if (!component) {
            component = "*";
        }
    }
    // The URL parser drops default ports, so a parsed https URL on 443 has port "". The pattern
    // "443" would never match it and is stored as "". This compares literal text, so a protocol
    // pattern such as "http{s}?" leaves the port alone.
    if (auto port = defaultPort(*p[C::Protocol]);
        isSpecialScheme(*p[C::Protocol]) && port && *p[C::Port] == std::to_string(*port)) {
        p[C::Port] = "";
    }

    UrlPattern out;
    auto compile = [&](C c, const urlpattern::EncodingCallback& encode,
                       const Options& compileOptions) -> Result<void> {
        DOVREL_TRY_ASSIGN(auto compiled, compileComponent(*p[c], encode, compileOptions));
        out.components_[std::size_t(c)] = std::move(compiled);
        return {};
    };
    // Only the pathname, search and hash follow the caller's ignoreCase; the other components use
    // the shared options unchanged.
    Options withCase = kDefaultOptions;
    withCase.ignoreCase = options.ignoreCase;
    Options pathOptions = kPathnameOptions;
    pathOptions.ignoreCase = options.ignoreCase;

    const std::string protocol = *p[C::Protocol];
    // Each later step runs only if those before it succeeded, so `done` ends up holding the first
    // error.
    Result<void> done = compile(C::Protocol, asCallback(canonicalizeProtocol), kDefaultOptions);
    if (done) {
        done = compile(C::Username, asCallback(canonicalizeUsername), kDefaultOptions);
    }
    if (done) {
        done = compile(C::Password, asCallback(canonicalizePassword), kDefaultOptions);
    }
    if (done) {
        done = compile(C::Hostname,
                       asCallback(hostnamePatternIsIpv6(*p[C::Hostname]) ? canonicalizeIpv6Hostname
                                                                         : canonicalizeHostname),
                       kHostnameOptions);
    }
    if (done) {
        // Needs its own callback because canonicalizePort takes a second argument. No protocol is
        // passed, so the digits are kept as written.
        done = compile(
            C::Port,
            [](const Text& t) -> Result<Text> {
                DOVREL_TRY_ASSIGN(auto v, canonicalizePort(toUtf8(t), std::nullopt));
                return toText(v);
            },
            kDefaultOptions);
    }
    if (done) {
        // Requires the protocol to be compiled already. A pattern that can match any special
        // scheme, "*" included, gets segmented path rules, where groups stop at slashes; otherwise
        // the path is treated as opaque text.
        const Compiled& protocolComponent = out.components_[std::size_t(C::Protocol)];
        const bool special = std::ranges::any_of(kSpecialSchemeNames, [&](std::string_view s) {
            return protocolComponent.match(std::string(s)).has_value();
        });
        done = special ? compile(C::Pathname, asCallback(canonicalizePathname), pathOptions)
                       : compile(C::Pathname, asCallback(canonicalizeOpaquePathname), withCase);
    }
    if (done) {
        done = compile(C::Search, asCallback(canonicalizeSearch), withCase);
    }
    if (done) {
        done = compile(C::Hash, asCallback(canonicalizeHash), withCase);
    }
    DOVREL_TRY(done);
    return out;
}

bool UrlPattern::hasRegExpGroups() const {
    return std::ranges::any_of(components_, &Compiled::hasRegExpGroups);
}

// One component that fails rejects the whole URL. The values must be in the order of the component
// enum, which is also the index into components_.
std::optional<UrlPatternResult>
UrlPattern::matchComponents(const std::array<std::string, kUrlPatternComponents>& values) const {
    UrlPatternResult result;
    for (std::size_t i = 0; i < kUrlPatternComponents; ++i) {
        auto groups = components_[i].match(values[i]);
        if (!groups) {
            return std::nullopt;
        }
        UrlPatternComponentResult& component = result.components[i];
        component.input = values[i];
        for (std::size_t g = 0; g < components_[i].groupNames.size(); ++g) {
            // A group with no capture is still listed, with an empty optional, so callers see each
            // name of the pattern.
            component.groups.emplace_back(components_[i].groupNames[g],
                                          g < groups->size() ? (*groups)[g] : std::nullopt);
        }
    }
    return result;
}

// Has three outcomes: an error for a misused call, an empty optional when the input is invalid or
// does not match, and the result otherwise.
Result<std::optional<UrlPatternResult>> UrlPattern::exec(const UrlPatternInput& input) const {
    std::array<std::string, kUrlPatternComponents> values;
    if (input.init) {
        if (input.baseURL) {
            return fail("a base URL cannot come with an init record");
        }
        auto applied = processInit(*input.init, InitType::Url, std::string());
        // A component that cannot be canonicalised could not occur in a URL, so this is a failed
        // match and not an error.
        if (!applied) {
            return std::optional<UrlPatternResult>();
        }
        for (std::size_t i = 0; i < kUrlPatternComponents; ++i) {
            values[i] = applied->components[i].value_or("");
        }
    } else {
        std::optional<Url> base;
        if (input.baseURL) {
            auto parsedBase = Url::parse(*input.baseURL);
            if (!parsedBase) {
                return std::optional<UrlPatternResult>();
            }
            base = std::move(*parsedBase);
        }
        // A missing URL is read as "", which resolves to the base, or fails and so matches nothing
        // when there is no base.
        auto url = Url::parse(input.url.value_or(""), base ? &*base : nullptr);
        if (!url) {
            return std::optional<UrlPatternResult>();
        }
        // The search and hash go in without "?" and "#", the form in which the patterns were
        // compiled.
        values = {url->scheme(),
                  url->username(),
                  url->password(),
                  url->hostname(),
                  url->port(),
                  url->pathname(),
                  url->query().value_or(""),
                  url->fragment().value_or("")};
    }
    return matchComponents(values);
}

// Gives the same answer as match() without building the groups. The two must be changed together,
// or test() and exec() would disagree.
bool UrlPattern::Compiled::matches(std::string_view input) const {
    switch (kind) {
    case Kind::Exact:
        return input == fixed;
    case Kind::Anything:
        return !hasLineTerminator(input);
    case Kind::PrefixThenAnything:
        return input.starts_with(fixed) && !hasLineTerminator(input);
    case Kind::Expression:
        return regexp->exec(std::string(input)).has_value();
    }
    return false;
}

// Takes no base, so relative or invalid text does not match.
bool UrlPattern::test(std::string_view url) const {
    auto parsed = Url::parse(url);
    return parsed && test(*parsed);
}

bool UrlPattern::test(const Url& url) const {
    const Url* parsed = &url;
    auto at = [this](C c) -> const Compiled& {
        return components_[std::size_t(c)];
    };
    // Cheap components first; the path is built only when everything else matched.
    return at(C::Protocol).matches(parsed->scheme()) &&
           at(C::Hostname).matches(parsed->hostname()) && at(C::Port).matches(parsed->port()) &&
           at(C::Username).matches(parsed->username()) &&
           at(C::Password).matches(parsed->password()) &&
           at(C::Search).matches(parsed->query().value_or("")) &&
           at(C::Hash).matches(parsed->fragment().value_or("")) &&
           at(C::Pathname).matches(parsed->pathname());
}

} // namespace dovrel
