// The page's scripts as the engine is given them: adjacent scripts for the same frames joined,
// in order, each in a block of its own.
#include "platform/UserScripts.h"

#include <gtest/gtest.h>

namespace dovrel {
namespace {

std::string block(const std::string& source) {
    return "try {\n" + source + "\n} catch (error) {\n  reportError(error)\n}\n";
}

TEST(UserScripts, AdjacentScriptsForTheSameFramesBecomeOneInTheirOrder) {
    const std::vector<UserScript> joined = joinForInstallation({{"a()", true},
                                                                {"b() // ends in a comment", true},
                                                                {"c()", false},
                                                                {"d()", false},
                                                                {"e()", true}});
    ASSERT_EQ(joined.size(), 3u);
    EXPECT_EQ(joined[0].source, block("a()") + block("b() // ends in a comment"));
    EXPECT_TRUE(joined[0].mainFrameOnly);
    EXPECT_EQ(joined[1].source, block("c()") + block("d()"));
    EXPECT_FALSE(joined[1].mainFrameOnly);
    EXPECT_EQ(joined[2].source, block("e()"));
    EXPECT_TRUE(joined[2].mainFrameOnly);
    EXPECT_TRUE(joinForInstallation({}).empty());
}

} // namespace
} // namespace dovrel
