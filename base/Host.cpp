// Hosts. Domains go through ICU's UTS 46 implementation; the hyphen and DNS-length checks that
// the URL Standard turns off are ignored from its error bits.
#include "base/Host.h"

#include "base/Ascii.h"
#include "base/PercentEncoding.h"
#include "base/Utf8.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <unicode/uidna.h>
#include <vector>

namespace dovrel {
namespace {

using ascii::hexValue;
using ascii::isDigit;
using ascii::isHexDigit;

// Turns a host given as code points into its serialised text, with parseHost choosing the route. A
// leading bracket leads to the IPv6 parser, and an opaque host is checked and percent-encoded. Any
// other host is percent-decoded and passed through domainToAscii; if the last label of the result
// looks like a number, the whole must then parse as IPv4. Failures come back as Error values, and
// the ICU handle is opened once and shared by later calls.
bool isForbiddenHostCodePoint(char32_t c) {
    return c == 0 || c == '\t' || c == '\n' || c == '\r' || c == ' ' || c == '#' || c == '/' ||
           c == ':' || c == '<' || c == '>' || c == '?' || c == '@' || c == '[' || c == '\\' ||
           c == ']' || c == '^' || c == '|';
}

// Applied to the finished ASCII domain, where a percent sign is one that outlived decoding:
// "a%2541" decodes once to "a%41" and is refused. Opaque hosts use the narrower set above, which
// lets '%' through.
bool isForbiddenDomainCodePoint(char32_t c) {
    return isForbiddenHostCodePoint(c) || c <= 0x1F || c == '%' || c == 0x7F;
}

// Returns at least one part, even for empty input, so callers may use back(). Empty parts are
// kept: "1.2." gives "1", "2" and "". The views point into the caller's text and must not outlive
// it.
std::vector<std::u32string_view> splitOnDots(std::u32string_view s) {
    std::vector<std::u32string_view> parts;
    std::size_t start = 0;
    while (true) {
        std::size_t dot = s.find(U'.', start);
        parts.push_back(s.substr(start, dot == std::u32string_view::npos ? s.npos : dot - start));
        if (dot == std::u32string_view::npos) {
            return parts;
        }
        start = dot + 1;
    }
}

// An IPv4 number part; values above 2^32 saturate (they fail the range checks anyway).
std::optional<std::uint64_t> parseIpv4Number(std::u32string_view input) {
    // An empty part is not a number, which is what refuses "1..2".
    if (input.empty()) {
        return std::nullopt;
    }
    int radix = 10;
    // The prefix picks the radix: "0x1F" is 31 and "010" is 8. A lone "0" is too short for either
    // branch and stays decimal.
    if (input.size() >= 2 && input[0] == '0' && (input[1] == 'x' || input[1] == 'X')) {
        radix = 16;
        input.remove_prefix(2);
    } else if (input.size() >= 2 && input[0] == '0') {
        radix = 8;
        input.remove_prefix(1);
    }
    // Reached by a bare "0x", which counts as zero.
    if (input.empty()) {
        return 0;
    }
    std::uint64_t value = 0;
    for (char32_t c : input) {
        int digit = -1;
        if (radix == 16 && isHexDigit(c)) {
            digit = hexValue(c);
        } else if (radix == 10 && isDigit(c)) {
            digit = int(c - '0');
        } else if (radix == 8 && c >= '0' && c <= '7') {
            digit = int(c - '0');
        }
        if (digit < 0) {
            return std::nullopt;
        }
        // Capping after each digit keeps the next multiplication far below 64 bits, while 2^40
        // still exceeds the largest limit parseIpv4 tests, 2^32.
        value = std::min<std::uint64_t>(value * std::uint64_t(radix) + std::uint64_t(digit),
                                        std::uint64_t{1} << 40);
    }
    return value;
}

// Decides whether parseHost must treat a domain as IPv4. Only the last label counts, so "a.0x1"
// qualifies and then fails as an address instead of passing as a name.
bool endsInANumber(std::u32string_view input) {
    // The last label, ignoring one trailing dot.
    std::u32string_view rest = input;
    if (!rest.empty() && rest.back() == '.') {
        if (rest.size() == 1) {
            return false;
        }
        rest.remove_suffix(1);
    }
    const std::size_t dot = rest.rfind(U'.');
    std::u32string_view last = dot == std::u32string_view::npos ? rest : rest.substr(dot + 1);
    if (!last.empty() && std::ranges::all_of(last, isDigit)) {
        return true;
    }
    return parseIpv4Number(last).has_value();
}

Result<std::string> parseIpv4(std::u32string_view input) {
    auto parts = splitOnDots(input);
    // One trailing dot is allowed. The size test keeps the last remaining part, so `numbers` is
    // never empty below.
    if (parts.back().empty() && parts.size() > 1) {
        parts.pop_back();
    }
    // This limit also keeps the shift in the range check below at 8 bits or more.
    if (parts.size() > 4) {
        return fail("IPv4 address with more than four parts");
    }
    std::vector<std::uint64_t> numbers;
    for (auto part : parts) {
        auto n = parseIpv4Number(part);
        if (!n) {
            return fail("invalid IPv4 address part");
        }
        numbers.push_back(*n);
    }
    for (std::size_t i = 0; i + 1 < numbers.size(); ++i) {
        if (numbers[i] > 255) {
            return fail("IPv4 address part out of range");
        }
    }
    if (numbers.back() >= (std::uint64_t{1} << (8 * (5 - numbers.size())))) {
        return fail("IPv4 address out of range");
    }
    std::uint64_t address = numbers.back();
    for (std::size_t i = 0; i + 1 < numbers.size(); ++i) {
        // Earlier parts take the high bytes from the left: the first is shifted by 24 bits, the
        // second by 16, the third by 8.
        address += numbers[i] << (8 * (3 - i));
    }
    std::string out;
    for (int shift = 24; shift >= 0; shift -= 8) {
        out += std::to_string((address >> shift) & 0xFF);
        if (shift > 0) {
            out.push_back('.');
        }
    }
    return out;
}

// Takes the text between the brackets and returns it with brackets. It fills eight 16-bit pieces
// from left to right, moves those after a "::" to the end, then writes the shortest form.
Result<std::string> parseIpv6(std::u32string_view input) {
    std::array<std::uint16_t, 8> address{};
    std::size_t pieceIndex = 0;
    // Index of the first piece after the "::", or empty while none has been seen.
    std::optional<std::size_t> compress;
    std::size_t p = 0;
    auto at = [&](std::size_t i) -> char32_t {
        return i < input.size() ? input[i] : U'\0';
    };
    auto eof = [&] {
        return p >= input.size();
    };
    const auto invalid = [] {
        return fail("invalid IPv6 address");
    };

    // A leading colon is valid only as part of "::". The increment leaves one zero piece for the
    // gap, so in "::1" the 1 is first stored at index 1.
    if (at(p) == ':' && !eof()) {
        if (at(p + 1) != ':' || p + 1 >= input.size()) {
            return invalid();
        }
        p += 2;
        compress = ++pieceIndex;
    }
    while (!eof()) {
        // Refuses a ninth piece, and so guards the writes to `address` below.
        if (pieceIndex == 8) {
            return invalid();
        }
        // Single separators are consumed at the end of each round, so a colon here is the second
        // of a "::". Only one gap is allowed, since two would leave their lengths ambiguous.
        if (input[p] == ':') {
            if (compress) {
                return invalid();
            }
            ++p;
            compress = ++pieceIndex;
            continue;
        }
        std::uint32_t value = 0;
        std::size_t length = 0;
        // Stops after four digits; a fifth is then neither '.' nor ':' and is refused further
        // down.
        while (length < 4 && !eof() && isHexDigit(input[p])) {
            value = value * 16 + std::uint32_t(hexValue(input[p]));
            ++p;
            ++length;
        }
        // A dot shows that the digits just read as hex begin an IPv4 tail, so the position goes
        // back and they are read again as decimal. The tail needs two pieces, hence the limit of
        // 6.
        if (!eof() && input[p] == '.') {
            if (length == 0) {
                return invalid();
            }
            p -= length;
            if (pieceIndex > 6) {
                return invalid();
            }
            int numbersSeen = 0;
            while (!eof()) {
                std::optional<std::uint32_t> ipv4Piece;
                // Each number after the first needs a dot before it, and anything following the
                // fourth number is refused, so the tail must end the address.
                if (numbersSeen > 0) {
                    if (input[p] == '.' && numbersSeen < 4) {
                        ++p;
                    } else {
                        return invalid();
                    }
                }
                if (eof() || !isDigit(input[p])) {
                    return invalid();
                }
                while (!eof() && isDigit(input[p])) {
                    std::uint32_t number = input[p] - '0';
                    if (!ipv4Piece) {
                        // A first digit of zero may not be followed by another, so "01" is
                        // refused. Checking against 255 after every digit also keeps the value
                        // small however long the input is.
                        ipv4Piece = number;
                    } else if (*ipv4Piece == 0) {
                        return invalid();
                    } else {
                        ipv4Piece = *ipv4Piece * 10 + number;
                    }
                    if (*ipv4Piece > 255) {
                        return invalid();
                    }
                    ++p;
                }
                // Two decimal numbers share a piece: 192.168 becomes 192 * 256 + 168, which is
                // 0xC0A8. The index therefore moves on after the second and fourth numbers.
                address[pieceIndex] = std::uint16_t(address[pieceIndex] * 0x100 + *ipv4Piece);
                ++numbersSeen;
                if (numbersSeen == 2 || numbersSeen == 4) {
                    ++pieceIndex;
                }
            }
            if (numbersSeen != 4) {
                return invalid();
            }
            break;
        }
        // A single colon at the very end is refused, as in "1:". In "1::" the second colon remains
        // and the next round takes it as the gap.
        if (!eof() && input[p] == ':') {
            ++p;
            if (eof()) {
                return invalid();
            }
        } else if (!eof()) {
            return invalid();
        }
        address[pieceIndex] = std::uint16_t(value);
        ++pieceIndex;
    }
    // Swaps the pieces after the gap to the end, last one first, leaving zeros between. For "1::2"
    // the 2 sits at index 2 with one swap to do, and trades places with index 7.
    if (compress) {
        std::size_t swaps = pieceIndex - *compress;
        pieceIndex = 7;
        while (pieceIndex != 0 && swaps > 0) {
            std::swap(address[pieceIndex], address[*compress + swaps - 1]);
            --pieceIndex;
            --swaps;
        }
    } else if (pieceIndex != 8) {
        // Without a gap, exactly eight pieces must have been written.
        return invalid();
    }

    // Serialise: the first longest run of two or more zero pieces becomes "::".
    std::optional<std::size_t> runStart;
    // Starting at 1 with a strict comparison means a lone zero piece is not compressed and,
    // between equal runs, the earlier one wins.
    std::size_t runLength = 1;
    for (std::size_t i = 0; i < 8;) {
        std::size_t j = i;
        while (j < 8 && address[j] == 0) {
            ++j;
        }
        if (j - i > runLength) {
            runStart = i;
            runLength = j - i;
        }
        i = j == i ? i + 1 : j;
    }
    std::string out = "[";
    bool ignoreZero = false;
    static constexpr char kHex[] = "0123456789abcdef";
    for (std::size_t i = 0; i < 8; ++i) {
        if (ignoreZero && address[i] == 0) {
            continue;
        }
        ignoreZero = false;
        // The piece before the run has already written its colon, so one more completes "::"; at
        // index 0 both are needed. The remaining zeros of the run are then skipped.
        if (runStart == i) {
            out += i == 0 ? "::" : ":";
            ignoreZero = true;
            continue;
        }
        std::string piece;
        for (int shift = 12; shift >= 0; shift -= 4) {
            int digit = (address[i] >> shift) & 0xF;
            // Drops leading zeros but keeps the last digit, so 0x00A0 gives "a0" and a zero piece
            // gives "0".
            if (!piece.empty() || digit != 0 || shift == 0) {
                piece.push_back(kHex[digit]);
            }
        }
        out += piece;
        if (i != 7) {
            out.push_back(':');
        }
    }
    out.push_back(']');
    return out;
}

// Mapping changes of UTS 46 after Unicode 15.0, the version of Debian's ICU: applied before ICU
// sees the domain, so that the domains of newer data are read as current browsers read them.
struct MappingUpdate {
    // Both ends are included in the range.
    char32_t first;
    char32_t last;
    char32_t to; // the replacement of `first`; the range maps in step
};
constexpr MappingUpdate kMappingUpdates[] = {
    {0x04C0, 0x04C0, 0x04CF}, // CYRILLIC LETTER PALOCHKA -> small palochka
    {0x10A0, 0x10C5, 0x2D00}, // GEORGIAN CAPITAL LETTERS -> Nuskhuri small letters
    {0x10C7, 0x10C7, 0x2D27}, {0x10CD, 0x10CD, 0x2D2D},
    {0x1E9E, 0x1E9E, 0x00DF}, // LATIN CAPITAL LETTER SHARP S -> sharp s
    {0x2132, 0x2132, 0x214E}, // TURNED CAPITAL F -> turned small f
    {0x2183, 0x2183, 0x2184}, // ROMAN NUMERAL REVERSED ONE HUNDRED -> small reversed c
};

// Code points that newer UTS 46 data ignores (maps to nothing) and ICU 72 refuses: the Hangul
// fillers, the Khmer inherent vowels, the Mongolian vowel separator, the deprecated format
// characters and the musical formatting symbols.
struct IgnoredRange {
    char32_t first;
    char32_t last;
};
constexpr IgnoredRange kIgnoredUpdates[] = {
    {0x115F, 0x1160}, {0x17B4, 0x17B5}, {0x180E, 0x180E},   {0x206A, 0x206F},
    {0x3164, 0x3164}, {0xFFA0, 0xFFA0}, {0x1D173, 0x1D17A},
};

bool ignoredSinceIcuData(char32_t c) {
    return std::ranges::any_of(kIgnoredUpdates,
                               [c](const IgnoredRange& r) { return c >= r.first && c <= r.last; });
}

// Ignored characters are dropped before the mapping table is tried, so the result can be shorter
// than the input, or empty.
std::u32string applyMappingUpdates(std::u32string_view domain) {
    std::u32string out;
    out.reserve(domain.size());
    for (char32_t c : domain) {
        if (ignoredSinceIcuData(c)) {
            continue;
        }
        for (const MappingUpdate& update : kMappingUpdates) {
            if (c >= update.first && c <= update.last) {
                // Keeps the offset within the range: U+10A1 is one past U+10A0 and becomes U+2D01.
                c = update.to + (c - update.first);
                break;
            }
        }
        out.push_back(c);
    }
    return out;
}

// Opened on first use; the static initialisation runs once even when threads race. A failed
// opening is kept as null and not retried, so callers must test for it.
const UIDNA* uts46() {
    static const UIDNA* idna = [] {
        UErrorCode status = U_ZERO_ERROR;
        UIDNA* made =
            uidna_openUTS46(UIDNA_CHECK_BIDI | UIDNA_CHECK_CONTEXTJ |
                                UIDNA_NONTRANSITIONAL_TO_ASCII | UIDNA_NONTRANSITIONAL_TO_UNICODE,
                            &status);
        return U_SUCCESS(status) ? made : nullptr;
    }();
    return idna;
}

} // namespace

// Expects text that is already percent-decoded. The ASCII and ICU branches both end in the same
// checks for an empty result and forbidden characters.
Result<std::string> domainToAscii(std::u32string_view domain) {
    const bool ascii = std::ranges::all_of(domain, [](char32_t c) { return c < 0x80; });
    std::string result;
    if (ascii) {
        // An ASCII domain is only lower-cased: Punycode labels in it are kept as they are.
        result.reserve(domain.size());
        for (char32_t c : domain) {
            result.push_back(static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c));
        }
    } else {
        const UIDNA* idna = uts46();
        if (idna == nullptr) {
            return fail("IDNA processing is unavailable");
        }
        const std::string utf8 = encodeUtf8(applyMappingUpdates(domain));
        std::string out(utf8.size() * 4 + 64, '\0');
        UIDNAInfo info = UIDNA_INFO_INITIALIZER;
        UErrorCode status = U_ZERO_ERROR;
        int32_t length = uidna_nameToASCII_UTF8(idna, utf8.data(), int32_t(utf8.size()), out.data(),
                                                int32_t(out.size()), &info, &status);
        // On overflow ICU returns the length it needs, so one retry with that size is enough. The
        // status must be reset first, because ICU functions do nothing when given a failed status.
        if (status == U_BUFFER_OVERFLOW_ERROR) {
            out.assign(std::size_t(length), '\0');
            status = U_ZERO_ERROR;
            info = UIDNA_INFO_INITIALIZER;
            length = uidna_nameToASCII_UTF8(idna, utf8.data(), int32_t(utf8.size()), out.data(),
                                            int32_t(out.size()), &info, &status);
        }
        // Checks the URL Standard leaves off: hyphens and DNS lengths.
        constexpr std::uint32_t kIgnored = UIDNA_ERROR_EMPTY_LABEL | UIDNA_ERROR_LABEL_TOO_LONG |
                                           UIDNA_ERROR_DOMAIN_NAME_TOO_LONG |
                                           UIDNA_ERROR_LEADING_HYPHEN |
                                           UIDNA_ERROR_TRAILING_HYPHEN | UIDNA_ERROR_HYPHEN_3_4;
        // `status` reports a failed call, while `info.errors` reports problems in the domain
        // itself, so both are tested.
        if (U_FAILURE(status) || (info.errors & ~kIgnored) != 0) {
            return fail("invalid domain name");
        }
        result.assign(out.data(), std::size_t(length));
    }
    // Empty labels are among the ignored errors, so an empty domain has to be caught here.
    if (result.empty()) {
        return fail("empty domain name");
    }
    // Tested after the mapping, which can itself produce ASCII delimiters: a fullwidth slash
    // becomes '/'.
    if (std::ranges::any_of(result, [](char c) {
            return isForbiddenDomainCodePoint(static_cast<unsigned char>(c));
        })) {
        return fail("forbidden code point in domain name");
    }
    return result;
}

// The bracket test comes before the opaque test, so IPv6 addresses are parsed alike in both kinds
// of host.
Result<std::string> parseHost(std::u32string_view input, bool isOpaque) {
    if (!input.empty() && input.front() == '[') {
        if (input.back() != ']' || input.size() < 2) {
            return fail("unclosed IPv6 address");
        }
        return parseIpv6(input.substr(1, input.size() - 2));
    }
    if (isOpaque) {
        if (std::ranges::any_of(input, isForbiddenHostCodePoint)) {
            return fail("forbidden code point in host");
        }
        std::string out;
        for (char32_t c : input) {
            appendPercentEncoded(out, c, PercentEncodeSet::C0Control);
        }
        return out;
    }
    // Text with neither escapes nor non-ASCII characters would come through decoding unchanged, so
    // that work is skipped.
    const bool plain =
        std::ranges::none_of(input, [](char32_t c) { return c >= 0x80 || c == '%'; });
    // Escapes stand for UTF-8 bytes, so the text is encoded before they are decoded: "%C3%A9"
    // becomes the single code point U+00E9.
    const std::u32string domain =
        plain ? std::u32string(input) : decodeUtf8(percentDecode(encodeUtf8(input)));
    auto ascii = domainToAscii(domain);
    if (!ascii) {
        return ascii;
    }
    const std::u32string asciiCodePoints(ascii->begin(), ascii->end());
    // Tested on the ASCII form, so digits written as escapes count too: "%31" becomes "1" and
    // yields 0.0.0.1. A failure in parseIpv4 is final, with no return to the domain.
    if (endsInANumber(asciiCodePoints)) {
        return parseIpv4(asciiCodePoints);
    }
    return ascii;
}

} // namespace dovrel
