// Z85 encoding: big-endian 32-bit groups written as 5 base-85 digits, most significant first.
#include "base/Z85.h"

namespace dovrel {

// Packs four bytes at a time into a 32-bit number and writes it in base 85; empty input gives an
// empty string.
Result<std::string> z85Encode(std::span<const std::uint8_t> bytes) {
    if (bytes.size() % 4 != 0) {
        return fail("Z85 input length " + std::to_string(bytes.size()) + " is not a multiple of 4");
    }
    std::string out;
    out.reserve(bytes.size() / 4 * 5);
    for (std::size_t i = 0; i < bytes.size(); i += 4) {
        std::uint32_t value = (std::uint32_t{bytes[i]} << 24) |
                              (std::uint32_t{bytes[i + 1]} << 16) |
                              (std::uint32_t{bytes[i + 2]} << 8) | std::uint32_t{bytes[i + 3]};
        char digits[5];
        // Remainders come out lowest digit first, so the array is filled from the back. Five
        // digits suffice because 85^5 exceeds 2^32: a value of 86 gives "00011".
        for (int d = 4; d >= 0; --d) {
            digits[d] = kZ85Alphabet[value % 85];
            value /= 85;
        }
        out.append(digits, 5);
    }
    return out;
}

} // namespace dovrel
