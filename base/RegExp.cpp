// ECMAScript syntax checked and translated to ICU's, then run under a time limit.
#include "base/RegExp.h"

#include "base/Utf8.h"

#include <unicode/uregex.h>
#include <unicode/ustring.h>
#include <utility>

namespace dovrel {
namespace {

// ICU's limit is in units of about a million steps of its engine: enough for any sane pattern
// on a URL component, and it stops a catastrophic one early.
constexpr int32_t kTimeLimit = 4;

bool isSyntaxCharacter(char32_t c) {
    return std::u32string_view(U"^$\\.*+?()[]{}|/").find(c) != std::u32string_view::npos;
}

// Class-set punctuators that unicode-sets mode lets a class escape.
bool isClassSetReservedPunctuator(char32_t c) {
    return std::u32string_view(U"&-!#%,:;<=>@`~").find(c) != std::u32string_view::npos;
}

// Translates the ECMAScript pattern into ICU syntax: the same language for everything URL
// patterns use, but for the character-class escapes, which are ASCII in ECMAScript and
// Unicode in ICU. Identity escapes of letters are errors in unicode-sets mode.
Result<std::u32string> translate(const std::u32string& source) {
    std::u32string out;
    int classDepth = 0;
    for (std::size_t i = 0; i < source.size(); ++i) {
        const char32_t c = source[i];
        // ECMAScript's [^] is any code point and [] none; ICU reads a ] after [ or [^ literally.
        if (c == '[' && classDepth == 0 && source.compare(i, 3, U"[^]") == 0) {
            out += U"[\\x{0}-\\x{10FFFF}]";
            i += 2;
            continue;
        }
        if (c == '[' && classDepth == 0 && source.compare(i, 2, U"[]") == 0) {
            out += U"(?!)";
            i += 1;
            continue;
        }
        if (c == '[') {
            ++classDepth;
        } else if (c == ']' && classDepth > 0) {
            --classDepth;
        }
        if (c == '$' && classDepth == 0) {
            out += U"\\z"; // ECMAScript's $ is the very end; ICU's allows a final newline
            continue;
        }
        if (c != '\\') {
            out.push_back(c);
            continue;
        }
        if (i + 1 >= source.size()) {
            return fail("\\ at end of pattern");
        }
        const char32_t e = source[++i];
        const bool inClass = classDepth > 0;
        switch (e) {
        case 'd':
            out += inClass ? U"0-9" : U"[0-9]";
            continue;
        case 'D':
            out += U"[^0-9]";
            continue;
        case 'w':
            out += inClass ? U"a-zA-Z0-9_" : U"[a-zA-Z0-9_]";
            continue;
        case 'W':
            out += U"[^a-zA-Z0-9_]";
            continue;
        case 's':
        case 'S':
        case 'f':
        case 'n':
        case 'r':
        case 't':
        case 'v':
        case 'c':
        case 'x':
        case 'u':
        case 'p':
        case 'P':
        case 'k':
        case '0':
            out.push_back('\\');
            out.push_back(e);
            continue;
        case 'b':
        case 'B':
            if (!inClass || e == 'b') {
                out.push_back('\\');
                out.push_back(e);
                continue;
            }
            return fail("invalid escape \\B in a class");
        default:
            break;
        }
        if ((e >= '1' && e <= '9')) {
            out.push_back('\\');
            out.push_back(e);
            continue;
        }
        if (isSyntaxCharacter(e) || e == '-' || (inClass && isClassSetReservedPunctuator(e))) {
            out.push_back('\\');
            out.push_back(e);
            continue;
        }
        return fail("invalid escape in regular expression");
    }
    return out;
}

std::u16string toUtf16(const std::u32string& text) {
    std::u16string out;
    out.reserve(text.size());
    for (char32_t c : text) {
        if (c >= 0x10000) {
            out.push_back(char16_t(0xD800 + ((c - 0x10000) >> 10)));
            out.push_back(char16_t(0xDC00 + ((c - 0x10000) & 0x3FF)));
        } else {
            out.push_back(char16_t(c));
        }
    }
    return out;
}

} // namespace

Result<RegExp> RegExp::compile(const std::u32string& source, bool ignoreCase) {
    DOVREL_TRY_ASSIGN(auto translated, translate(source));
    const std::u16string pattern = toUtf16(translated);
    UErrorCode status = U_ZERO_ERROR;
    UParseError parseError;
    URegularExpression* compiled =
        uregex_open(reinterpret_cast<const UChar*>(pattern.data()), int32_t(pattern.size()),
                    ignoreCase ? UREGEX_CASE_INSENSITIVE : 0, &parseError, &status);
    if (U_FAILURE(status)) {
        return fail(std::string("invalid regular expression: ") + u_errorName(status));
    }
    uregex_setTimeLimit(compiled, kTimeLimit, &status);
    RegExp regexp;
    regexp.regexp_ = compiled;
    regexp.mutex_ = std::make_unique<std::mutex>();
    return regexp;
}

RegExp::RegExp(RegExp&& other) noexcept
    : regexp_(std::exchange(other.regexp_, nullptr)), mutex_(std::move(other.mutex_)) {}

RegExp& RegExp::operator=(RegExp&& other) noexcept {
    if (this != &other) {
        if (regexp_ != nullptr) {
            uregex_close(regexp_);
        }
        regexp_ = std::exchange(other.regexp_, nullptr);
        mutex_ = std::move(other.mutex_);
    }
    return *this;
}

RegExp::~RegExp() {
    if (regexp_ != nullptr) {
        uregex_close(regexp_);
    }
}

std::optional<std::vector<std::optional<std::string>>>
RegExp::exec(const std::string& input) const {
    const std::u16string text = toUtf16(decodeUtf8(input));
    std::lock_guard lock(*mutex_);
    UErrorCode status = U_ZERO_ERROR;
    uregex_setText(regexp_, reinterpret_cast<const UChar*>(text.data()), int32_t(text.size()),
                   &status);
    const bool found = uregex_find(regexp_, 0, &status);
    if (U_FAILURE(status) || !found) {
        uregex_reset(regexp_, 0, &status);
        return std::nullopt; // no match, or the time limit stopped it
    }
    const int32_t groups = uregex_groupCount(regexp_, &status);
    std::vector<std::optional<std::string>> captures;
    for (int32_t g = 1; g <= groups; ++g) {
        UErrorCode groupStatus = U_ZERO_ERROR;
        const int32_t start = uregex_start(regexp_, g, &groupStatus);
        const int32_t end = uregex_end(regexp_, g, &groupStatus);
        if (U_FAILURE(groupStatus) || start < 0) {
            captures.emplace_back(std::nullopt);
            continue;
        }
        std::u32string codePoints;
        for (int32_t k = start; k < end; ++k) {
            char32_t unit = text[std::size_t(k)];
            if (unit >= 0xD800 && unit <= 0xDBFF && k + 1 < end) {
                unit = 0x10000 + ((unit - 0xD800) << 10) + (text[std::size_t(k + 1)] - 0xDC00);
                ++k;
            }
            codePoints.push_back(unit);
        }
        captures.emplace_back(encodeUtf8(codePoints));
    }
    uregex_setText(regexp_, u"", 0, &status); // drop the reference to `text`
    return captures;
}

} // namespace dovrel
