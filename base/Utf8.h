// Thread: any. UTF-8 decoding to code points (ill-formed sequences become U+FFFD) and encoding
// back.
#pragma once

#include <string>
#include <string_view>

namespace dovrel {

// Decodes `bytes`; each maximal ill-formed subpart becomes one U+FFFD, as the Encoding
// Standard's UTF-8 decoder does. Surrogate code points never come out.
std::u32string decodeUtf8(std::string_view bytes);

// Whether `bytes` is well-formed UTF-8 (no surrogates, no overlong forms).
bool isValidUtf8(std::string_view bytes);

void appendUtf8(std::string& out, char32_t codePoint);

// The longest start of `text` of at most `size` bytes that splits no UTF-8 sequence.
std::string_view utf8PrefixOfAtMost(std::string_view text, std::size_t size);
std::string encodeUtf8(std::u32string_view codePoints);

} // namespace dovrel
