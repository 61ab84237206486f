// Z85 and the invoke key.
#include "app/InvokeKey.h"

#include "base/Z85.h"

#include <gtest/gtest.h>

namespace dovrel {
namespace {

TEST(Z85, EncodesTheReferenceVector) {
    // Every 4 bytes become 5 characters, so these 8 bytes give 10.
    const std::uint8_t bytes[] = {0x86, 0x4F, 0xD2, 0x6F, 0xB5, 0x59, 0xF7, 0x5B};
    EXPECT_EQ(z85Encode(bytes), "HelloWorld");
}

TEST(Z85, EncodesTheExtremesOfAGroup) {
    const std::uint8_t zeros[] = {0, 0, 0, 0};
    const std::uint8_t ones[] = {0xFF, 0xFF, 0xFF, 0xFF};
    // Leading zero digits are kept, so a group is 5 characters long whatever its value.
    EXPECT_EQ(z85Encode(zeros), "00000");
    // 2^32 - 1 = 82 * 85^4 + 23 * 85^3 + 54 * 85^2 + 20 * 85 + 80 (big-endian digit order).
    EXPECT_EQ(z85Encode(ones), "%nSc0");
}

// Five bytes are an error rather than being padded or cut to four.
TEST(Z85, RefusesLengthsThatAreNotMultiplesOfFour) {
    const std::uint8_t bytes[] = {1, 2, 3, 4, 5};
    EXPECT_FALSE(z85Encode(bytes).has_value());
}

TEST(InvokeKey, IsTwentyZ85CharactersFromSixteenBytes) {
    std::size_t requested = 0;
    // A source with known bytes replaces the system's, which makes the key predictable: 16 bytes
    // are the 8-byte vector twice, hence "HelloWorld" twice.
    auto key = makeInvokeKey([&](std::span<std::uint8_t> out) -> Result<void> {
        requested = out.size();
        const std::uint8_t vector[] = {0x86, 0x4F, 0xD2, 0x6F, 0xB5, 0x59, 0xF7, 0x5B};
        for (std::size_t i = 0; i < out.size(); ++i) {
            out[i] = vector[i % 8];
        }
        return {};
    });
    EXPECT_EQ(requested, 16u);
    EXPECT_EQ(key, "HelloWorldHelloWorld");
}

TEST(InvokeKey, FromTheSystemDiffersPerLaunch) {
    auto first = makeInvokeKey();
    auto second = makeInvokeKey();
    // Both keys have to exist before they are dereferenced below.
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->size(), 20u);
    EXPECT_EQ(first->find_first_not_of(kZ85Alphabet), std::string::npos);
    // Two keys of 16 random bytes being equal by chance is too unlikely to matter.
    EXPECT_NE(*first, *second);
}

// The source's error comes back word for word, and no key is made from the unfilled buffer.
TEST(InvokeKey, PassesTheEntropyFailureUp) {
    auto key = makeInvokeKey([](std::span<std::uint8_t>) -> Result<void> {
        return fail("getentropy failed: Function not implemented");
    });
    ASSERT_FALSE(key);
    EXPECT_EQ(key.error().description, "getentropy failed: Function not implemented");
}

} // namespace
} // namespace dovrel
