// Reproducible random text for robustness tests: a xorshift generator over a chosen alphabet,
// mixed with arbitrary bytes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace dovrel::test {

class RandomText {
public:
    explicit RandomText(std::uint64_t seed) : state_(seed) {}

    std::uint64_t next() {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 7;
        state_ ^= state_ << 17;
        return state_;
    }

    // Fewer than `maxLength` characters from `alphabet`; every character drawn with a value
    // divisible by `rawEvery` is an arbitrary byte instead.
    std::string text(std::string_view alphabet, std::size_t maxLength, std::uint64_t rawEvery) {
        std::string out;
        const std::size_t length = next() % maxLength;
        for (std::size_t j = 0; j < length; ++j) {
            const std::uint64_t r = next();
            out.push_back(r % rawEvery == 0 ? char(r >> 8) : alphabet[(r >> 8) % alphabet.size()]);
        }
        return out;
    }

private:
    std::uint64_t state_;
};

} // namespace dovrel::test
