// Tokenizing and parsing pattern strings, and generating their regular expressions and
// canonical strings, step by step as the URL Pattern Standard writes them.
#include "base/UrlPatternParser.h"

#include "base/Ascii.h"

#include <unicode/uchar.h>

namespace dovrel::urlpattern {
namespace {

// Turns pattern text into a list of parts, then writes those parts out as an anchored regular
// expression or as a canonical pattern string. parsePatternString tokenizes the whole input under
// the strict policy, then gives the tokens to a parser that passes literal text through the
// caller's encoding callback. Both generators work from the part list and the options alone. They
// need the options the parts were parsed with, because a segment wildcard carries no expression of
// its own and is rebuilt from the delimiter.
constexpr char32_t kFullWildcard[] = U".*";

using ascii::isDigit;

// `input` with a backslash before each of `special`.
Text escapeWith(const Text& input, std::u32string_view special) {
    Text out;
    out.reserve(input.size());
    for (char32_t c : input) {
        if (special.find(c) != std::u32string_view::npos) {
            out.push_back('\\');
        }
        out.push_back(c);
    }
    return out;
}

// The result is also placed inside a bracket expression by segmentWildcardRegexp, so "]" and "^"
// must stay in the set.
Text escapeRegexpString(const Text& input) {
    return escapeWith(input, U".+*?^${}()[]|/\\");
}

// With the delimiter "/" this yields [^\/]+?, a lazy run that stops short of the next slash. The
// parser compares group text with this exact string to recognize a segment wildcard, so both sides
// must build it here.
Text segmentWildcardRegexp(const Options& options) {
    return U"[^" + escapeRegexpString(options.delimiter) + U"]+?";
}

Text modifierText(Modifier m) {
    switch (m) {
    case Modifier::ZeroOrMore:
        return U"*";
    case Modifier::Optional:
        return U"?";
    case Modifier::OneOrMore:
        return U"+";
    case Modifier::None:
        break;
    }
    return U"";
}

// Single use, since run moves the token list out. index_ is the start of the token being read and
// moves only when a token is added; nextIndex_ is the position after the last character read. The
// input is held by reference and must outlive the tokenizer.
class Tokenizer {
public:
    Tokenizer(const Text& input, TokenizePolicy policy) : input_(input), policy_(policy) {}

    Result<std::vector<Token>> run();

private:
    char32_t seekAndGetNext(std::size_t at) {
        nextIndex_ = at;
        return getNext();
    }
    // Does no bounds check; callers first make sure that a character remains.
    char32_t getNext() { return input_[nextIndex_++]; }
    void addToken(TokenType type, std::size_t nextPosition, std::size_t valuePosition,
                  std::size_t valueLength) {
        // The token's index is where it starts, while its value may begin later: for ":id" at
        // position 0 the index is 0 and the value "id" begins at 1.
        tokens_.push_back({type, index_, input_.substr(valuePosition, valueLength)});
        index_ = nextPosition;
    }
    void addTokenWithDefaultLength(TokenType type, std::size_t nextPosition,
                                   std::size_t valuePosition) {
        addToken(type, nextPosition, valuePosition, nextPosition - valuePosition);
    }
    void addTokenWithDefaultPositionAndLength(TokenType type) {
        addTokenWithDefaultLength(type, nextIndex_, index_);
    }
    // Under the strict policy this ends tokenizing. Otherwise the bad text becomes an InvalidChar
    // token and scanning resumes at nextPosition, which must lie past index_ or the loop would not
    // advance.
    Result<void> error(std::size_t nextPosition, std::size_t valuePosition) {
        if (policy_ == TokenizePolicy::Strict) {
            return fail("invalid pattern at position " + std::to_string(valuePosition));
        }
        addTokenWithDefaultLength(TokenType::InvalidChar, nextPosition, valuePosition);
        return {};
    }

    const Text& input_;
    TokenizePolicy policy_;
    std::vector<Token> tokens_;
    std::size_t index_ = 0;
    std::size_t nextIndex_ = 0;
};

Result<std::vector<Token>> Tokenizer::run() {
    const std::size_t length = input_.size();
    while (index_ < length) {
        char32_t c = seekAndGetNext(index_);
        if (c == '*') {
            addTokenWithDefaultPositionAndLength(TokenType::Asterisk);
            continue;
        }
        if (c == '+' || c == '?') {
            addTokenWithDefaultPositionAndLength(TokenType::OtherModifier);
            continue;
        }
        if (c == '\\') {
            // A trailing backslash has nothing to escape. The test also keeps the getNext below
            // inside the input.
            if (index_ == length - 1) {
                DOVREL_TRY(error(nextIndex_, index_));
                continue;
            }
            const std::size_t escapedIndex = nextIndex_;
            getNext();
            addTokenWithDefaultLength(TokenType::EscapedChar, nextIndex_, escapedIndex);
            continue;
        }
        if (c == '{') {
            addTokenWithDefaultPositionAndLength(TokenType::Open);
            continue;
        }
        if (c == '}') {
            addTokenWithDefaultPositionAndLength(TokenType::Close);
            continue;
        }
        if (c == ':') {
            std::size_t namePosition = nextIndex_;
            const std::size_t nameStart = namePosition;
            while (namePosition < length) {
                char32_t n = seekAndGetNext(namePosition);
                if (!isValidNameCodePoint(n, namePosition == nameStart)) {
                    break;
                }
                // Moves only past accepted characters, whereas nextIndex_ has also passed the
                // rejected one. ":id/x" therefore ends with the name "id" and leaves "/" for the
                // next token.
                namePosition = nextIndex_;
            }
            // A colon with no name behind it, as in ":80", since a digit cannot start a name. When
            // not strict, the colon alone becomes InvalidChar and "80" is read as ordinary
            // characters.
            if (namePosition <= nameStart) {
                DOVREL_TRY(error(nameStart, index_));
                continue;
            }
            addTokenWithDefaultLength(TokenType::Name, namePosition, nameStart);
            continue;
        }
        if (c == '(') {
            // Depth counting keeps nested groups in one token: "(a(?:b)c)" gives the value
            // "a(?:b)c".
            int depth = 1;
            std::size_t regexpPosition = nextIndex_;
            const std::size_t regexpStart = regexpPosition;
            bool failed = false;
            while (regexpPosition < length) {
                char32_t r = seekAndGetNext(regexpPosition);
                if (r > 0x7F || (regexpPosition == regexpStart && r == '?')) {
                    failed = true;
                    break;
                }
                if (r == '\\') {
                    if (regexpPosition == length - 1) {
                        failed = true;
                        break;
                    }
                    // The escaped character is consumed together with its backslash, so "\)" does
                    // not change the depth.
                    if (getNext() > 0x7F) {
                        failed = true;
                        break;
                    }
                    regexpPosition = nextIndex_;
                    continue;
                }
                if (r == ')') {
                    if (--depth == 0) {
                        regexpPosition = nextIndex_;
                        break;
                    }
                } else if (r == '(') {
                    ++depth;
                    if (regexpPosition == length - 1) {
                        failed = true;
                        break;
                    }
                    // A nested parenthesis must be followed by "?", which refuses a plain capture
                    // such as "(a(b))". That would add a capture with no entry in the names
                    // generateRegexp collects.
                    const std::size_t temporaryPosition = nextIndex_;
                    if (getNext() != '?') {
                        failed = true;
                        break;
                    }
                    // The look ahead is undone, so the next round reads the "?" as part of the
                    // group's text.
                    nextIndex_ = temporaryPosition;
                }
                regexpPosition = nextIndex_;
            }
            // On success regexpPosition is past the closing parenthesis, hence the minus one; "()"
            // gives 0 and is refused. A nonzero depth means the input ended inside the group.
            if (failed || depth != 0 || regexpPosition - regexpStart - 1 == 0) {
                DOVREL_TRY(error(regexpStart, index_));
                continue;
            }
            addToken(TokenType::Regexp, regexpPosition, regexpStart,
                     regexpPosition - regexpStart - 1);
            continue;
        }
        addTokenWithDefaultPositionAndLength(TokenType::Char);
    }
    // Added even for empty input. The parser relies on this last token to index the list without
    // bounds checks.
    addTokenWithDefaultLength(TokenType::End, index_, index_);
    return std::move(tokens_);
}

// Reads tokens left to right, gathering literal text in pending_ and flushing it as one FixedText
// part before a group or at the end. Token pointers stay valid because tokens_ is not changed
// after construction. The options and the callback are held by reference and must outlive the
// parser.
class PatternParser {
public:
    PatternParser(std::vector<Token> tokens, const Options& options, const EncodingCallback& encode)
        : tokens_(std::move(tokens)), options_(options), encode_(encode),
          segmentWildcard_(segmentWildcardRegexp(options)) {}

    Result<std::vector<Part>> run();

private:
    // Advances only on a match, so after null the caller can try another type on the same token.
    const Token* tryConsume(TokenType type) {
        if (tokens_[index_].type != type) {
            return nullptr;
        }
        return &tokens_[index_++];
    }
    const Token* tryConsumeModifier() {
        const Token* t = tryConsume(TokenType::OtherModifier);
        return t != nullptr ? t : tryConsume(TokenType::Asterisk);
    }
    const Token* tryConsumeRegexpOrWildcard(const Token* name) {
        const Token* t = tryConsume(TokenType::Regexp);
        // After a name the asterisk is left for tryConsumeModifier, so ":id*" is a repeated named
        // group. In "**" the first is the wildcard and the second its modifier.
        if (name == nullptr && t == nullptr) {
            t = tryConsume(TokenType::Asterisk);
        }
        return t;
    }
    Text consumeText() {
        Text result;
        while (true) {
            const Token* t = tryConsume(TokenType::Char);
            if (t == nullptr) {
                t = tryConsume(TokenType::EscapedChar);
            }
            if (t == nullptr) {
                return result;
            }
            result += t->value;
        }
    }
    Result<void> consumeRequired(TokenType type) {
        if (tryConsume(type) == nullptr) {
            return fail("invalid pattern: unexpected token at position " +
                        std::to_string(tokens_[index_].index));
        }
        return {};
    }
    Result<void> maybeAddPartFromPendingFixedValue() {
        if (pending_.empty()) {
            return {};
        }
        // The whole run is encoded at once, so the callback sees neighbouring characters together.
        DOVREL_TRY_ASSIGN(auto encoded, encode_(pending_));
        pending_.clear();
        parts_.push_back(Part{PartType::FixedText, encoded, Modifier::None, {}, {}, {}});
        return {};
    }
    Result<void> addPart(const Text& prefix, const Token* name, const Token* regexpOrWildcard,
                         const Text& suffix, const Token* modifierToken);

    std::vector<Token> tokens_;
    const Options& options_;
    const EncodingCallback& encode_;
    Text segmentWildcard_;
    std::vector<Part> parts_;
    Text pending_;
    std::size_t index_ = 0;
    std::size_t nextNumericName_ = 0;
};

Result<void> PatternParser::addPart(const Text& prefix, const Token* nameToken,
                                    const Token* regexpOrWildcard, const Text& suffix,
                                    const Token* modifierToken) {
    Modifier modifier = Modifier::None;
    if (modifierToken != nullptr) {
        modifier = modifierToken->value == U"?"   ? Modifier::Optional
                   : modifierToken->value == U"*" ? Modifier::ZeroOrMore
                                                  : Modifier::OneOrMore;
    }
    // Braces without a group or modifier are plain text: "x{a}y" becomes the single fixed part
    // "xay". No suffix is lost, because run has already read all of the text into the prefix.
    if (nameToken == nullptr && regexpOrWildcard == nullptr && modifier == Modifier::None) {
        pending_ += prefix;
        return {};
    }
    // Earlier text must enter parts_ before this part, or the order would change. For braces this
    // is where the flush happens; on the other path run has already done it.
    if (auto added = maybeAddPartFromPendingFixedValue(); !added) {
        return added;
    }
    if (nameToken == nullptr && regexpOrWildcard == nullptr) {
        // Empty braces with a modifier, as in "{}?", add no part.
        if (prefix.empty()) {
            return {};
        }
        DOVREL_TRY_ASSIGN(auto encoded, encode_(prefix));
        parts_.push_back(Part{PartType::FixedText, encoded, modifier, {}, {}, {}});
        return {};
    }
    Text regexpValue;
    if (regexpOrWildcard == nullptr) {
        regexpValue = segmentWildcard_;
    } else if (regexpOrWildcard->type == TokenType::Asterisk) {
        regexpValue = kFullWildcard;
    } else {
        regexpValue = regexpOrWildcard->value;
    }
    PartType type = PartType::Regexp;
    // A wildcard spelled out as an expression counts as the wildcard, so "(.*)" and "*" give the
    // same part. The value is cleared because the generators derive it from the type.
    if (regexpValue == segmentWildcard_) {
        type = PartType::SegmentWildcard;
        regexpValue.clear();
    } else if (regexpValue == kFullWildcard) {
        type = PartType::FullWildcard;
        regexpValue.clear();
    }
    Text name;
    if (nameToken != nullptr) {
        name = nameToken->value;
    } else {
        // Unnamed groups are numbered "0", "1" and so on. A written name cannot start with a
        // digit, so the two never collide, and generatePatternString tells them apart by the first
        // character.
        for (char c : std::to_string(nextNumericName_++)) {
            name.push_back(char32_t(c));
        }
    }
    // Fixed text parts have an empty name and so cannot equal a group's name.
    for (const Part& p : parts_) {
        if (p.name == name) {
            return fail("duplicate group name in pattern");
        }
    }
    DOVREL_TRY_ASSIGN(auto encodedPrefix, encode_(prefix));
    DOVREL_TRY_ASSIGN(auto encodedSuffix, encode_(suffix));
    parts_.push_back(Part{type, regexpValue, modifier, name, encodedPrefix, encodedSuffix});
    return {};
}

Result<std::vector<Part>> PatternParser::run() {
    while (index_ < tokens_.size()) {
        // The character is taken first because it may be the prefix of a group right after it.
        // With the prefix option "/", "/:id" becomes one part with prefix "/" and name "id".
        const Token* charToken = tryConsume(TokenType::Char);
        const Token* nameToken = tryConsume(TokenType::Name);
        const Token* regexpOrWildcard = tryConsumeRegexpOrWildcard(nameToken);
        if (nameToken != nullptr || regexpOrWildcard != nullptr) {
            Text prefix = charToken != nullptr ? charToken->value : Text();
            // Any other character is ordinary text: in "a:id" the "a" becomes a fixed part before
            // the group.
            if (!prefix.empty() && prefix != options_.prefix) {
                pending_ += prefix;
                prefix.clear();
            }
            DOVREL_TRY(maybeAddPartFromPendingFixedValue());
            const Token* modifier = tryConsumeModifier();
            DOVREL_TRY(addPart(prefix, nameToken, regexpOrWildcard, Text(), modifier));
            continue;
        }
        // An escaped character is never tried as a prefix, so in "\/:id" the slash becomes fixed
        // text and the group has no prefix.
        const Token* fixed = charToken != nullptr ? charToken : tryConsume(TokenType::EscapedChar);
        if (fixed != nullptr) {
            pending_ += fixed->value;
            continue;
        }
        if (tryConsume(TokenType::Open) != nullptr) {
            Text prefix = consumeText();
            const Token* name = tryConsume(TokenType::Name);
            const Token* regexp = tryConsumeRegexpOrWildcard(name);
            Text suffix = consumeText();
            // Braces hold at most one group and do not nest, so "{:a:b}" fails here at the second
            // name.
            DOVREL_TRY(consumeRequired(TokenType::Close));
            const Token* modifier = tryConsumeModifier();
            DOVREL_TRY(addPart(prefix, name, regexp, suffix, modifier));
            continue;
        }
        // The token fits nothing above, so it must be End. A stray "}" or a leading "+" fails
        // here.
        DOVREL_TRY(maybeAddPartFromPendingFixedValue());
        DOVREL_TRY(consumeRequired(TokenType::End));
    }
    return std::move(parts_);
}

} // namespace

// Also used by generatePatternString to tell whether text after a name would be read as more of
// that name.
bool isValidNameCodePoint(char32_t c, bool first) {
    if (first) {
        return c == '$' || c == '_' || u_hasBinaryProperty(UChar32(c), UCHAR_ID_START);
    }
    return c == '$' || c == 0x200C || c == 0x200D ||
           u_hasBinaryProperty(UChar32(c), UCHAR_ID_CONTINUE);
}

Result<std::vector<Token>> tokenize(const Text& input, TokenizePolicy policy) {
    return Tokenizer(input, policy).run();
}

Result<std::vector<Part>> parsePatternString(const Text& input, const Options& options,
                                             const EncodingCallback& encode) {
    DOVREL_TRY_ASSIGN(auto tokens, tokenize(input, TokenizePolicy::Strict));
    return PatternParser(std::move(tokens), options, encode).run();
}

GeneratedRegexp generateRegexp(const std::vector<Part>& parts, const Options& options) {
    GeneratedRegexp out{U"^", {}};
    for (const Part& part : parts) {
        if (part.type == PartType::FixedText) {
            if (part.modifier == Modifier::None) {
                out.source += escapeRegexpString(part.value);
            } else {
                out.source +=
                    U"(?:" + escapeRegexpString(part.value) + U")" + modifierText(part.modifier);
            }
            continue;
        }
        // Names are pushed in the order the capturing parentheses are written; the other
        // parentheses added here do not capture.
        out.names.push_back(part.name);
        Text regexpValue = part.value;
        if (part.type == PartType::SegmentWildcard) {
            regexpValue = segmentWildcardRegexp(options);
        } else if (part.type == PartType::FullWildcard) {
            regexpValue = kFullWildcard;
        }
        const bool simpleModifier =
            part.modifier == Modifier::None || part.modifier == Modifier::Optional;
        if (part.prefix.empty() && part.suffix.empty()) {
            if (simpleModifier) {
                out.source += U"(" + regexpValue + U")" + modifierText(part.modifier);
            } else {
                // The repetition sits inside the capture, so the group holds all of the repeated
                // text: "(a)+" becomes "((?:a)+)" and captures "aaa" whole.
                out.source += U"((?:" + regexpValue + U")" + modifierText(part.modifier) + U")";
            }
            continue;
        }
        const Text prefix = escapeRegexpString(part.prefix);
        const Text suffix = escapeRegexpString(part.suffix);
        if (simpleModifier) {
            // Prefix and suffix lie outside the capture but under the modifier. With "/" as
            // prefix, "/:id?" captures "7" from "/7" and also matches when slash and value are
            // both absent.
            out.source += U"(?:" + prefix + U"(" + regexpValue + U")" + suffix + U")" +
                          modifierText(part.modifier);
            continue;
        }
        // Suffix and prefix are repeated between rounds, while the outermost pair stays outside
        // the capture. With "/" as prefix, "/:p+" matches "/a/b" and captures "a/b". The form
        // needs at least one round, so ZeroOrMore makes the whole of it optional.
        out.source += U"(?:" + prefix + U"((?:" + regexpValue + U")(?:" + suffix + prefix + U"(?:" +
                      regexpValue + U"))*)" + suffix + U")";
        if (part.modifier == Modifier::ZeroOrMore) {
            out.source += U"?";
        }
    }
    out.source += U"$";
    return out;
}

Text escapePatternString(const Text& input) {
    return escapeWith(input, U"+*?:{}()\\");
}

Text generatePatternString(const std::vector<Part>& parts, const Options& options) {
    Text result;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        const Part& part = parts[i];
        const Part* previous = i > 0 ? &parts[i - 1] : nullptr;
        const Part* next = i + 1 < parts.size() ? &parts[i + 1] : nullptr;
        if (part.type == PartType::FixedText) {
            if (part.modifier == Modifier::None) {
                result += escapePatternString(part.value);
            } else {
                result +=
                    U"{" + escapePatternString(part.value) + U"}" + modifierText(part.modifier);
            }
            continue;
        }
        const bool customName = !isDigit(part.name[0]);
        // A suffix, or a prefix other than the default one, can only be written inside braces.
        bool needsGrouping =
            !part.suffix.empty() || (!part.prefix.empty() && part.prefix != options.prefix);
        // What follows could be read as part of this group. Name "a" before the text "b" is
        // written "{:a}b", since ":ab" would be one longer name; before an unnamed group, the
        // parenthesis would be taken as the expression of "a".
        if (!needsGrouping && customName && part.type == PartType::SegmentWildcard &&
            part.modifier == Modifier::None && next != nullptr && next->prefix.empty() &&
            next->suffix.empty()) {
            if (next->type == PartType::FixedText) {
                needsGrouping = !next->value.empty() && isValidNameCodePoint(next->value[0], false);
            } else {
                needsGrouping = isDigit(next->name[0]);
            }
        }
        // Without braces the parser would take the preceding character as this group's prefix.
        // Fixed "/" followed by "id" without a prefix is written "/{:id}".
        if (!needsGrouping && part.prefix.empty() && previous != nullptr &&
            previous->type == PartType::FixedText && !previous->value.empty() &&
            !options.prefix.empty() && previous->value.back() == options.prefix[0]) {
            needsGrouping = true;
        }
        if (needsGrouping) {
            result += U"{";
        }
        result += escapePatternString(part.prefix);
        if (customName) {
            result += U":" + part.name;
        }
        if (part.type == PartType::Regexp) {
            result += U"(" + part.value + U")";
        } else if (part.type == PartType::SegmentWildcard && !customName) {
            // An unnamed segment wildcard has no short form, so its expression is spelled out;
            // addPart recognizes it again when parsing.
            result += U"(" + segmentWildcardRegexp(options) + U")";
        } else if (part.type == PartType::FullWildcard) {
            // A bare "*" right after an unmodified group would be read as its modifier: "(x)(.*)"
            // must not become "(x)*". A named wildcard is spelled out for the same reason, as
            // ":a*" means repetition.
            if (!customName &&
                (previous == nullptr || previous->type == PartType::FixedText ||
                 previous->modifier != Modifier::None || needsGrouping || !part.prefix.empty())) {
                result += U"*";
            } else {
                result += U"(" + Text(kFullWildcard) + U")";
            }
        }
        // The backslash ends the name: name "a" with suffix "bc" is written "{:a\bc}", where
        // "{:abc}" would be read as the name "abc".
        if (part.type == PartType::SegmentWildcard && customName && !part.suffix.empty() &&
            isValidNameCodePoint(part.suffix[0], false)) {
            result += U"\\";
        }
        result += escapePatternString(part.suffix);
        if (needsGrouping) {
            result += U"}";
        }
        result += modifierText(part.modifier);
    }
    return result;
}

} // namespace dovrel::urlpattern
