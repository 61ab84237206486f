// The basic URL parser, state by state as the URL Standard writes it, and the serialisers.
#include "base/Url.h"

#include "base/Ascii.h"
#include "base/Host.h"
#include "base/PercentEncoding.h"
#include "base/Utf8.h"

#include <algorithm>

namespace dovrel {

namespace {

// Turns URL text into a Url's parts with a state machine, and joins the parts back into strings.
// Url::parse decodes and trims the input and hands it to a UrlParser, whose run() feeds one code
// point at a time to the current state; the states write straight into the Url, pick the next
// state and move the pointer back when that state must read the same code point again.
// parseWithStateOverride starts the same machine in a given state on an existing Url, to replace
// one part. The getters build their text from the stored parts.
struct SchemePort {
    std::string_view scheme;
    std::optional<std::uint16_t> port;
};
constexpr SchemePort kSpecialSchemePorts[] = {
    {"ftp", 21}, {"file", std::nullopt}, {"http", 80}, {"https", 443}, {"ws", 80}, {"wss", 443}};

// Lies above the last code point, 0x10FFFF, so it cannot be mistaken for input.
constexpr char32_t kEof = 0xFFFFFFFF;

using ascii::isAlpha;
using ascii::isDigit;
using ascii::toLower;

bool isWindowsDriveLetter(std::u32string_view s) {
    return s.size() == 2 && isAlpha(s[0]) && (s[1] == ':' || s[1] == '|');
}
bool isNormalizedWindowsDriveLetter(std::string_view s) {
    return s.size() == 2 && isAlpha(char32_t(s[0])) && s[1] == ':';
}
// Whether the code points from `at` start with a Windows drive letter followed by the end or a
// path, query or fragment delimiter.
bool startsWithWindowsDriveLetter(std::u32string_view input, std::size_t at) {
    if (at + 2 > input.size() || !isWindowsDriveLetter(input.substr(at, 2))) {
        return false;
    }
    if (at + 2 == input.size()) {
        return true;
    }
    // "C:/x" and "C|" count, "C:x" does not: there the letter is part of a longer segment.
    char32_t c = input[at + 2];
    return c == '/' || c == '\\' || c == '?' || c == '#';
}

bool equalsIgnoringAsciiCase(std::u32string_view a, std::string_view b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(),
                      [](char32_t x, char y) { return toLower(x) == char32_t(y); });
}
bool isSingleDot(std::u32string_view s) {
    return s == U"." || equalsIgnoringAsciiCase(s, "%2e");
}
bool isDoubleDot(std::u32string_view s) {
    return s == U".." || equalsIgnoringAsciiCase(s, ".%2e") || equalsIgnoringAsciiCase(s, "%2e.") ||
           equalsIgnoringAsciiCase(s, "%2e%2e");
}

std::u32string trimAndStripTabsAndNewlines(std::u32string input, bool trim) {
    if (trim) {
        auto isC0OrSpace = [](char32_t c) {
            return c <= 0x20;
        };
        auto first = std::find_if_not(input.begin(), input.end(), isC0OrSpace);
        auto last = std::find_if_not(input.rbegin(), input.rend(), isC0OrSpace).base();
        input = first < last ? std::u32string(first, last) : std::u32string();
    }
    std::erase_if(input, [](char32_t c) { return c == '\t' || c == '\n' || c == '\r'; });
    return input;
}

} // namespace

bool sameSchemeHostAndPort(const Url& url, const Url& base) {
    // hostname() is empty both for a missing host and for an empty one, so hasHost() has to be
    // compared as well.
    return url.scheme() == base.scheme() && url.hasHost() == base.hasHost() &&
           url.hostname() == base.hostname() && url.portNumber() == base.portNumber();
}

bool sameSchemeAndHost(const Url& url, const Url& other) {
    return url.scheme() == other.scheme() && url.hasHost() == other.hasHost() &&
           url.hostname() == other.hostname();
}

bool isSpecialScheme(std::string_view scheme) {
    return std::ranges::any_of(kSpecialSchemePorts,
                               [&](const SchemePort& s) { return s.scheme == scheme; });
}

std::optional<std::uint16_t> defaultPort(std::string_view scheme) {
    for (const SchemePort& s : kSpecialSchemePorts) {
        if (s.scheme == scheme) {
            return s.port;
        }
    }
    return std::nullopt;
}

// One parser serves one run: its flags and buffer start out empty and run() does not reset them.
// `url` and `base` are held by reference and pointer, so both must outlive it.
class UrlParser {
public:
    UrlParser(std::u32string input, const Url* base, Url& url, std::optional<Url::State> override)
        : input_(std::move(input)), base_(base), url_(url), override_(override),
          state_(override.value_or(Url::State::SchemeStart)) {}

    Result<void> run();

private:
    using State = Url::State;

    char32_t at(long i) const { return i >= 0 && i < size() ? input_[std::size_t(i)] : kEof; }
    long size() const { return long(input_.size()); }
    std::u32string_view remaining() const {
        return pointer_ + 1 < size() ? std::u32string_view(input_).substr(std::size_t(pointer_ + 1))
                                     : std::u32string_view();
    }
    bool remainingStartsWith(char32_t c) const {
        auto rest = remaining();
        return !rest.empty() && rest.front() == c;
    }
    bool special() const { return special_; }
    bool includesCredentials() const { return !url_.username_.empty() || !url_.password_.empty(); }
    // Drops the last segment, for ".." or before a relative path is added. The drive letter of a
    // file URL is kept: ["C:"] stays as it is, ["C:", "a"] becomes ["C:"]; an empty path stays
    // empty.
    void shortenPath() {
        auto& path = url_.path_;
        if (url_.scheme_ == "file" && path.size() == 1 && isNormalizedWindowsDriveLetter(path[0])) {
            return;
        }
        if (!path.empty()) {
            path.pop_back();
        }
    }

    // What a state tells the loop: go on, stop with success, or stop with `error_`.
    enum class Step { Next, Done, Fail };
    Step schemeStart(char32_t c);
    Step scheme(char32_t c);
    Step noScheme(char32_t c);
    Step relative(char32_t c);
    Step relativeSlash(char32_t c);
    Step authority(char32_t c);
    Step host(char32_t c);
    Step port(char32_t c);
    Step file(char32_t c);
    Step fileSlash(char32_t c);
    Step fileHost(char32_t c);
    Step pathStart(char32_t c);
    Step path(char32_t c);
    Step opaquePath(char32_t c);
    Step query(char32_t c);

    static Step done() { return Step::Done; }
    Step failure(std::string why) {
        error_ = std::move(why);
        return Step::Fail;
    }
    // The scheme is to be changed through here alone, or special() would answer for the old one.
    void setScheme(std::string scheme) {
        url_.scheme_ = std::move(scheme);
        special_ = isSpecialScheme(url_.scheme_);
    }

    std::u32string input_;
    // Null when there is no base; relative() and relativeSlash() use it unchecked, since the
    // states that lead there have tested it.
    const Url* base_;
    Url& url_;
    // Set when one part of an existing URL is being replaced; some delimiters then end the run or
    // count as plain text instead of opening the next part.
    std::optional<Url::State> override_;
    State state_;
    // Code points of the part being read; a handler that moves to another state clears it, except
    // where that state is to go on with the text.
    std::u32string buffer_;
    long pointer_ = 0; // may step one before the start or onto the end, as the parser does
    bool atSignSeen_ = false;
    bool insideBrackets_ = false;
    bool passwordTokenSeen_ = false;
    bool startOver_ = false;
    bool special_ = false; // whether url_'s scheme is special, kept with the scheme
    std::string error_;
};

// Each pass reads one code point and ends by stepping forward, so a handler that wants the next
// state to see the same one steps back first. The end of input is a pass of its own, with kEof,
// and may be repeated for several states.
Result<void> UrlParser::run() {
    special_ = isSpecialScheme(url_.scheme_);
    for (pointer_ = 0;; ++pointer_) {
        const char32_t c = at(pointer_);
        Step step = Step::Next;
        switch (state_) {
        case State::SchemeStart:
            step = schemeStart(c);
            break;
        case State::Scheme:
            step = scheme(c);
            break;
        case State::NoScheme:
            step = noScheme(c);
            break;
        case State::SpecialRelativeOrAuthority:
            if (c == '/' && remainingStartsWith('/')) {
                state_ = State::SpecialAuthorityIgnoreSlashes;
                ++pointer_;
            } else {
                state_ = State::Relative;
                --pointer_;
            }
            break;
        // Entered with the first slash already skipped, so a '/' here is the second one and opens
        // an authority.
        case State::PathOrAuthority:
            if (c == '/') {
                state_ = State::Authority;
            } else {
                state_ = State::Path;
                --pointer_;
            }
            break;
        case State::Relative:
            step = relative(c);
            break;
        case State::RelativeSlash:
            step = relativeSlash(c);
            break;
        case State::SpecialAuthoritySlashes:
            state_ = State::SpecialAuthorityIgnoreSlashes;
            if (c == '/' && remainingStartsWith('/')) {
                ++pointer_;
            } else {
                --pointer_;
            }
            break;
        case State::SpecialAuthorityIgnoreSlashes:
            if (c != '/' && c != '\\') {
                state_ = State::Authority;
                --pointer_;
            }
            break;
        case State::Authority:
            step = authority(c);
            break;
        case State::Host:
        case State::Hostname:
            step = host(c);
            break;
        case State::Port:
            step = port(c);
            break;
        case State::File:
            step = file(c);
            break;
        case State::FileSlash:
            step = fileSlash(c);
            break;
        case State::FileHost:
            step = fileHost(c);
            break;
        case State::PathStart:
            step = pathStart(c);
            break;
        case State::Path:
            step = path(c);
            break;
        case State::OpaquePath:
            step = opaquePath(c);
            break;
        case State::Query:
            step = query(c);
            break;
        case State::Fragment:
            if (c != kEof) {
                appendPercentEncoded(*url_.fragment_, c, PercentEncodeSet::Fragment);
            }
            break;
        }
        if (step == Step::Done) {
            return {};
        }
        if (step == Step::Fail) {
            return fail(std::move(error_));
        }
        // Checked before the end of input: for "foo" the scheme state meets kEof without a ':',
        // and the text must still be read again as a relative URL.
        if (startOver_) {
            startOver_ = false;
            pointer_ = -1; // the loop's increment makes it 0
            continue;
        }
        if (c == kEof && pointer_ >= size()) {
            return {};
        }
    }
}

UrlParser::Step UrlParser::schemeStart(char32_t c) {
    if (isAlpha(c)) {
        buffer_.push_back(toLower(c));
        state_ = State::Scheme;
    } else if (!override_) {
        state_ = State::NoScheme;
        --pointer_;
    } else {
        return failure("invalid scheme");
    }
    return Step::Next;
}

// Collects the scheme up to its ':'. Without an override, text with no ':' turns out to be
// relative; with one it is an error, so the new scheme must come with its ':'.
UrlParser::Step UrlParser::scheme(char32_t c) {
    if (isAlpha(c) || isDigit(c) || c == '+' || c == '-' || c == '.') {
        buffer_.push_back(toLower(c));
        return Step::Next;
    }
    if (c == ':') {
        const std::string newScheme(buffer_.begin(), buffer_.end());
        if (override_) {
            // A scheme change that does not suit the rest of the URL ends with success and leaves
            // the URL as it was: special to non-special or back, credentials or a port on "file",
            // or leaving "file" with an empty host.
            if (special() != isSpecialScheme(newScheme)) {
                return done();
            }
            if ((includesCredentials() || url_.port_) && newScheme == "file") {
                return done();
            }
            if (url_.scheme_ == "file" && url_.host_ && url_.host_->empty()) {
                return done();
            }
        }
        setScheme(newScheme);
        if (override_) {
            // A port that was worth storing may be the new default: http with port 443, changed to
            // https, keeps none.
            if (url_.port_ && url_.port_ == defaultPort(url_.scheme_)) {
                url_.port_.reset();
            }
            return done();
        }
        buffer_.clear();
        if (url_.scheme_ == "file") {
            state_ = State::File;
        } else if (special() && base_ != nullptr && base_->scheme_ == url_.scheme_) {
            state_ = State::SpecialRelativeOrAuthority;
        } else if (special()) {
            state_ = State::SpecialAuthoritySlashes;
        } else if (remainingStartsWith('/')) {
            state_ = State::PathOrAuthority;
            // Moves onto the slash, which the loop then steps past: for "foo:/x" the next state
            // starts at 'x'.
            ++pointer_;
        } else {
            // A set opaquePath_, even an empty one, marks the URL as having one piece of path
            // instead of segments; pathname() and noScheme() go by that.
            url_.opaquePath_ = std::string();
            state_ = State::OpaquePath;
        }
        return Step::Next;
    }
    if (!override_) {
        buffer_.clear();
        state_ = State::NoScheme;
        startOver_ = true;
        return Step::Next;
    }
    return failure("invalid scheme");
}

UrlParser::Step UrlParser::noScheme(char32_t c) {
    if (base_ == nullptr || (base_->opaquePath_ && c != '#')) {
        return failure("relative URL without a usable base");
    }
    if (base_->opaquePath_ && c == '#') {
        setScheme(base_->scheme_);
        url_.opaquePath_ = base_->opaquePath_;
        url_.query_ = base_->query_;
        url_.fragment_ = std::string();
        state_ = State::Fragment;
    } else if (base_->scheme_ != "file") {
        state_ = State::Relative;
        --pointer_;
    } else {
        state_ = State::File;
        --pointer_;
    }
    return Step::Next;
}

UrlParser::Step UrlParser::relative(char32_t c) {
    setScheme(base_->scheme_);
    // Nothing but the scheme is taken from the base yet: a second slash would bring a host of its
    // own.
    if (c == '/' || (special() && c == '\\')) {
        state_ = State::RelativeSlash;
        return Step::Next;
    }
    // Starts as a copy of the base without its fragment, which is the whole answer for empty
    // input. A '?' then replaces the query, and a path drops it and the last segment: "c" against
    // "/a/b?q" gives "/a/c".
    url_.username_ = base_->username_;
    url_.password_ = base_->password_;
    url_.host_ = base_->host_;
    url_.port_ = base_->port_;
    url_.path_ = base_->path_;
    url_.query_ = base_->query_;
    if (c == '?') {
        url_.query_ = std::string();
        state_ = State::Query;
    } else if (c == '#') {
        url_.fragment_ = std::string();
        state_ = State::Fragment;
    } else if (c != kEof) {
        url_.query_.reset();
        shortenPath();
        state_ = State::Path;
        --pointer_;
    }
    return Step::Next;
}

UrlParser::Step UrlParser::relativeSlash(char32_t c) {
    if (special() && (c == '/' || c == '\\')) {
        state_ = State::SpecialAuthorityIgnoreSlashes;
    } else if (c == '/') {
        state_ = State::Authority;
    } else {
        url_.username_ = base_->username_;
        url_.password_ = base_->password_;
        url_.host_ = base_->host_;
        url_.port_ = base_->port_;
        state_ = State::Path;
        --pointer_;
    }
    return Step::Next;
}

UrlParser::Step UrlParser::authority(char32_t c) {
    if (c == '@') {
        if (atSignSeen_) {
            // An earlier '@' was not the separator after all, so it joins the credentials: "a@b@h"
            // gives the user name "a%40b" and the host "h".
            buffer_.insert(0, U"%40");
        }
        atSignSeen_ = true;
        for (char32_t codePoint : buffer_) {
            // Only the first ':' parts the name from the password; later ones are encoded:
            // "u:p:q@h" has the password "p%3Aq".
            if (codePoint == ':' && !passwordTokenSeen_) {
                passwordTokenSeen_ = true;
                continue;
            }
            appendPercentEncoded(passwordTokenSeen_ ? url_.password_ : url_.username_, codePoint,
                                 PercentEncodeSet::Userinfo);
        }
        buffer_.clear();
    } else if (c == kEof || c == '/' || c == '?' || c == '#' || (special() && c == '\\')) {
        if (atSignSeen_ && buffer_.empty()) {
            return failure("credentials without a host");
        }
        pointer_ -= long(buffer_.size()) + 1;
        buffer_.clear();
        state_ = State::Host;
    } else {
        buffer_.push_back(c);
    }
    return Step::Next;
}

UrlParser::Step UrlParser::host(char32_t c) {
    if (override_ && url_.scheme_ == "file") {
        --pointer_;
        state_ = State::FileHost;
    } else if (c == ':' && !insideBrackets_) {
        if (buffer_.empty()) {
            return failure("missing host");
        }
        if (override_ == State::Hostname) {
            return failure("port in a hostname");
        }
        auto parsed = parseHost(buffer_, !special());
        if (!parsed) {
            return failure(parsed.error().description);
        }
        // With a Host override the new host is stored before the port is read, so it stays even if
        // the port then fails.
        url_.host_ = std::move(*parsed);
        buffer_.clear();
        state_ = State::Port;
    } else if (c == kEof || c == '/' || c == '?' || c == '#' || (special() && c == '\\')) {
        --pointer_;
        if (special() && buffer_.empty()) {
            return failure("missing host");
        }
        // Credentials or a port need a host, so emptying it is ignored here rather than reported.
        if (override_ && buffer_.empty() && (includesCredentials() || url_.port_)) {
            return done();
        }
        auto parsed = parseHost(buffer_, !special());
        if (!parsed) {
            return failure(parsed.error().description);
        }
        url_.host_ = std::move(*parsed);
        buffer_.clear();
        state_ = State::PathStart;
        if (override_) {
            return done();
        }
    } else {
        if (c == '[') {
            insideBrackets_ = true;
        } else if (c == ']') {
            insideBrackets_ = false;
        }
        buffer_.push_back(c);
    }
    return Step::Next;
}

UrlParser::Step UrlParser::port(char32_t c) {
    if (isDigit(c)) {
        buffer_.push_back(c);
        return Step::Next;
    }
    // With an override, a character that is no digit ends the port: "80x" sets 80, though in a
    // whole URL the same text fails.
    if (c == kEof || c == '/' || c == '?' || c == '#' || (special() && c == '\\') || override_) {
        if (!buffer_.empty()) {
            std::uint32_t value = 0;
            for (char32_t d : buffer_) {
                value = value * 10 + (d - '0');
                // Checked digit by digit, so `value` stays below 655360 and cannot overflow,
                // however long the text.
                if (value > 65535) {
                    return failure("port out of range");
                }
            }
            url_.port_ = std::uint16_t(value);
            if (url_.port_ == defaultPort(url_.scheme_)) {
                url_.port_.reset();
            }
            buffer_.clear();
            if (override_) {
                return done();
            }
        }
        if (override_) {
            return failure("invalid port");
        }
        state_ = State::PathStart;
        --pointer_;
        return Step::Next;
    }
    return failure("invalid port");
}

UrlParser::Step UrlParser::file(char32_t c) {
    setScheme("file");
    url_.host_ = std::string();
    if (c == '/' || c == '\\') {
        state_ = State::FileSlash;
    } else if (base_ != nullptr && base_->scheme_ == "file") {
        url_.host_ = base_->host_;
        url_.path_ = base_->path_;
        url_.query_ = base_->query_;
        if (c == '?') {
            url_.query_ = std::string();
            state_ = State::Query;
        } else if (c == '#') {
            url_.fragment_ = std::string();
            state_ = State::Fragment;
        } else if (c != kEof) {
            url_.query_.reset();
            if (!startsWithWindowsDriveLetter(input_, std::size_t(pointer_))) {
                shortenPath();
            } else {
                url_.path_.clear();
            }
            state_ = State::Path;
            --pointer_;
        }
    } else {
        state_ = State::Path;
        --pointer_;
    }
    return Step::Next;
}

UrlParser::Step UrlParser::fileSlash(char32_t c) {
    if (c == '/' || c == '\\') {
        state_ = State::FileHost;
        return Step::Next;
    }
    if (base_ != nullptr && base_->scheme_ == "file") {
        url_.host_ = base_->host_;
        if (!startsWithWindowsDriveLetter(input_, std::size_t(pointer_)) && !base_->path_.empty() &&
            isNormalizedWindowsDriveLetter(base_->path_[0])) {
            url_.path_.push_back(base_->path_[0]);
        }
    }
    state_ = State::Path;
    --pointer_;
    return Step::Next;
}

UrlParser::Step UrlParser::fileHost(char32_t c) {
    if (c == kEof || c == '/' || c == '\\' || c == '?' || c == '#') {
        --pointer_;
        if (!override_ && isWindowsDriveLetter(buffer_)) {
            state_ = State::Path; // the buffer becomes the first path segment
        } else if (buffer_.empty()) {
            url_.host_ = std::string();
            if (override_) {
                return done();
            }
            state_ = State::PathStart;
        } else {
            auto parsed = parseHost(buffer_, !special());
            if (!parsed) {
                return failure(parsed.error().description);
            }
            url_.host_ = *parsed == "localhost" ? std::string() : std::move(*parsed);
            if (override_) {
                return done();
            }
            buffer_.clear();
            state_ = State::PathStart;
        }
    } else {
        buffer_.push_back(c);
    }
    return Step::Next;
}

UrlParser::Step UrlParser::pathStart(char32_t c) {
    if (special()) {
        state_ = State::Path;
        if (c != '/' && c != '\\') {
            --pointer_;
        }
    } else if (!override_ && c == '?') {
        url_.query_ = std::string();
        state_ = State::Query;
    } else if (!override_ && c == '#') {
        url_.fragment_ = std::string();
        state_ = State::Fragment;
    } else if (c != kEof) {
        state_ = State::Path;
        if (c != '/') {
            --pointer_;
        }
    } else if (override_ && !url_.host_) {
        url_.path_.emplace_back();
    }
    return Step::Next;
}

UrlParser::Step UrlParser::path(char32_t c) {
    const bool slash = c == '/' || (special() && c == '\\');
    // With an override '?' and '#' are path text and get encoded: "a?b" is stored as "a%3Fb".
    if (c == kEof || slash || (!override_ && (c == '?' || c == '#'))) {
        if (isDoubleDot(buffer_)) {
            shortenPath();
            // A dot segment at the end leaves a trailing slash: "/a/b/.." becomes "/a/". Before a
            // slash nothing is added, because the next segment follows.
            if (!slash) {
                url_.path_.emplace_back();
            }
        } else if (isSingleDot(buffer_) && !slash) {
            url_.path_.emplace_back();
        } else if (!isSingleDot(buffer_)) {
            if (url_.scheme_ == "file" && url_.path_.empty() && isWindowsDriveLetter(buffer_)) {
                buffer_[1] = ':';
            }
            std::string segment;
            for (char32_t b : buffer_) {
                appendPercentEncoded(segment, b, PercentEncodeSet::Path);
            }
            url_.path_.push_back(std::move(segment));
        }
        buffer_.clear();
        if (c == '?') {
            url_.query_ = std::string();
            state_ = State::Query;
        } else if (c == '#') {
            url_.fragment_ = std::string();
            state_ = State::Fragment;
        }
    } else {
        buffer_.push_back(c);
    }
    return Step::Next;
}

UrlParser::Step UrlParser::opaquePath(char32_t c) {
    if (c == '?') {
        url_.query_ = std::string();
        state_ = State::Query;
    } else if (c == '#') {
        url_.fragment_ = std::string();
        state_ = State::Fragment;
    } else if (c == ' ') {
        // A space before a query or fragment is encoded so that it cannot be trimmed away.
        *url_.opaquePath_ += remainingStartsWith('?') || remainingStartsWith('#') ? "%20" : " ";
    } else if (c != kEof) {
        appendPercentEncoded(*url_.opaquePath_, c, PercentEncodeSet::C0Control);
    }
    return Step::Next;
}

UrlParser::Step UrlParser::query(char32_t c) {
    // The text is encoded in one go at the end, as nothing in it but '#' can change the state, and
    // with an override not even that.
    if ((!override_ && c == '#') || c == kEof) {
        const auto set = special() ? PercentEncodeSet::SpecialQuery : PercentEncodeSet::Query;
        if (!url_.query_) {
            url_.query_ = std::string();
        }
        for (char32_t b : buffer_) {
            appendPercentEncoded(*url_.query_, b, set);
        }
        buffer_.clear();
        if (c == '#') {
            url_.fragment_ = std::string();
            state_ = State::Fragment;
        }
    } else {
        buffer_.push_back(c);
    }
    return Step::Next;
}

// --- Url ------------------------------------------------------------------------------------

Result<Url> Url::parse(std::string_view input, const Url* base) {
    Url url;
    UrlParser parser(trimAndStripTabsAndNewlines(decodeUtf8(input), true), base, url, std::nullopt);
    DOVREL_TRY(parser.run());
    return url;
}

Result<Url> Url::parse(std::string_view input, std::string_view base) {
    // The base is parsed without a base of its own, so it must be absolute, and a bad one fails
    // the call even if `input` needs none.
    DOVREL_TRY_ASSIGN(auto parsedBase, parse(base));
    return parse(input, &parsedBase);
}

// Changes this URL in place, so what was written before a failure stays. Spaces at the ends of the
// input are kept, and there is no base.
Result<void> Url::parseWithStateOverride(std::string_view input, State stateOverride) {
    UrlParser parser(trimAndStripTabsAndNewlines(decodeUtf8(input), false), nullptr, *this,
                     stateOverride);
    // The fragment and opaque path states dereference their part, so it must exist before run(). A
    // part that is already set is kept and the new text is added after it; a caller that wants it
    // replaced has to reset it first.
    if (stateOverride == State::Query && !query_) {
        query_ = std::string();
    }
    if (stateOverride == State::Fragment && !fragment_) {
        fragment_ = std::string();
    }
    if (stateOverride == State::OpaquePath && !opaquePath_) {
        opaquePath_ = std::string();
    }
    return parser.run();
}

// Encodes ':' and '@' as well, so the value cannot end the user name early when href() is parsed
// again.
void Url::setUsername(std::string_view value) {
    username_.clear();
    for (char32_t c : decodeUtf8(value)) {
        appendPercentEncoded(username_, c, PercentEncodeSet::Userinfo);
    }
}

void Url::setPassword(std::string_view value) {
    password_.clear();
    for (char32_t c : decodeUtf8(value)) {
        appendPercentEncoded(password_, c, PercentEncodeSet::Userinfo);
    }
}

bool Url::isSpecial() const {
    return isSpecialScheme(scheme_);
}

std::string Url::host() const {
    if (!host_) {
        return "";
    }
    return port_ ? *host_ + ":" + std::to_string(*port_) : *host_;
}

std::string Url::hostname() const {
    return host_.value_or("");
}

std::string Url::port() const {
    return port_ ? std::to_string(*port_) : "";
}

std::string Url::pathname() const {
    if (opaquePath_) {
        return *opaquePath_;
    }
    std::string out;
    // The slash goes before each segment, so ["a", ""] gives "/a/" and no segments give an empty
    // string.
    for (const std::string& segment : path_) {
        out += '/';
        out += segment;
    }
    return out;
}

std::string Url::search() const {
    // An empty query reads the same as none here, while href() keeps its '?'.
    return query_ && !query_->empty() ? "?" + *query_ : "";
}

std::string Url::hash() const {
    return fragment_ && !fragment_->empty() ? "#" + *fragment_ : "";
}

std::string Url::href() const {
    std::string out = scheme_ + ":";
    if (host_) {
        out += "//";
        if (!username_.empty() || !password_.empty()) {
            out += username_;
            if (!password_.empty()) {
                out += ":" + password_;
            }
            out += "@";
        }
        out += host();
    } else if (!opaquePath_ && path_.size() > 1 && path_[0].empty()) {
        // Without a host, segments ["", "x"] would print as "//x" and be read back as the host
        // "x"; the "/." prevents that, and the parser drops it again.
        out += "/.";
    }
    out += pathname();
    if (query_) {
        out += "?" + *query_;
    }
    if (fragment_) {
        out += "#" + *fragment_;
    }
    return out;
}

std::string Url::origin() const {
    // A blob URL carries another URL as its path and takes that one's origin if it is http or
    // https, so the inner call goes no deeper.
    if (scheme_ == "blob") {
        auto inner = parse(pathname());
        if (inner && (inner->scheme_ == "http" || inner->scheme_ == "https")) {
            return inner->origin();
        }
        return "null";
    }
    if (scheme_ == "ftp" || scheme_ == "http" || scheme_ == "https" || scheme_ == "ws" ||
        scheme_ == "wss") {
        return scheme_ + "://" + host();
    }
    return "null";
}

} // namespace dovrel
