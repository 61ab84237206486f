// Thread: any. The pattern-string half of URL patterns: the tokenizer, the parser into parts, and
// the two generators (the regular expression that matches, and the canonical pattern string).
#pragma once

#include "base/Error.h"

#include <functional>
#include <string>
#include <vector>

namespace dovrel::urlpattern {

// Pattern strings are processed as code points.
using Text = std::u32string;

enum class TokenType {
    Open,
    Close,
    Regexp,
    Name,
    Char,
    EscapedChar,
    OtherModifier,
    Asterisk,
    End,
    InvalidChar,
};

struct Token {
    TokenType type;
    std::size_t index; // position in the input
    Text value;
};

enum class TokenizePolicy { Strict, Lenient };

Result<std::vector<Token>> tokenize(const Text& input, TokenizePolicy policy);

enum class PartType { FixedText, Regexp, SegmentWildcard, FullWildcard };
enum class Modifier { None, Optional, ZeroOrMore, OneOrMore };

struct Part {
    PartType type = PartType::FixedText;
    Text value;
    Modifier modifier = Modifier::None;
    Text name;
    Text prefix;
    Text suffix;
};

struct Options {
    Text delimiter; // empty or one code point
    Text prefix;    // empty or one code point
    bool ignoreCase = false;
};

// Canonicalises fixed text of a component (percent-encoding, host processing, ...).
using EncodingCallback = std::function<Result<Text>(const Text&)>;

Result<std::vector<Part>> parsePatternString(const Text& input, const Options& options,
                                             const EncodingCallback& encode);

struct GeneratedRegexp {
    Text source; // ECMAScript syntax, anchored
    std::vector<Text> names;
};
GeneratedRegexp generateRegexp(const std::vector<Part>& parts, const Options& options);

Text generatePatternString(const std::vector<Part>& parts, const Options& options);

Text escapePatternString(const Text& input);
bool isValidNameCodePoint(char32_t c, bool first);

} // namespace dovrel::urlpattern
