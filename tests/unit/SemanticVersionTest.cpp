// Semantic-version parsing.
#include "base/SemanticVersion.h"

#include <gtest/gtest.h>

namespace dovrel {
namespace {

// Runs two tables through parseSemanticVersion: one of texts that must parse into the given parts
// and print back unchanged, one of texts that must be refused.
TEST(SemanticVersion, ParsesWellFormedText) {
    struct Case {
        const char* text;
        SemanticVersion expected;
    };
    // A hyphen inside the pre-release part belongs to it, as in "rc-1". The last row is 2^64 - 1,
    // the largest number that fits; the table below refuses the next one.
    const Case cases[] = {
        {"0.1.0", {0, 1, 0, "", ""}},
        {"1.2.3-alpha.1", {1, 2, 3, "alpha.1", ""}},
        {"1.2.3+build.5", {1, 2, 3, "", "build.5"}},
        {"1.2.3-rc-1+exp.sha.5114f85", {1, 2, 3, "rc-1", "exp.sha.5114f85"}},
        {"1.0.0+001", {1, 0, 0, "", "001"}}, // build identifiers may have leading zeros
        {"18446744073709551615.0.0", {18446744073709551615u, 0, 0, "", ""}},
    };
    for (const Case& c : cases) {
        auto parsed = parseSemanticVersion(c.text);
        ASSERT_TRUE(parsed) << c.text << ": " << parsed.error().description;
        EXPECT_EQ(*parsed, c.expected) << c.text;
        EXPECT_EQ(parsed->toString(), c.text);
    }
}

TEST(SemanticVersion, RefusesMalformedText) {
    // "0.1.0-01" fails for its leading zero, which the build part may have.
    const char* cases[] = {
        "",         "0.1",       "0.1.0.0", "01.1.0",
        "0.1.x",    "0.1.0-",    "0.1.0+",  "0.1.0-a..b",
        "0.1.0-01", "0.1.0+a_b", "-1.0.0",  " 0.1.0",
        "0.1.0 ",   "1..0",      "v1.0.0",  "18446744073709551616.0.0",
    };
    for (const char* text : cases) {
        EXPECT_FALSE(parseSemanticVersion(text)) << '"' << text << '"';
    }
}

} // namespace
} // namespace dovrel
