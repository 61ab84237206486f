// The resolved access table, origin classification and grant resolution.
#include "bridge/AccessRules.h"

#include "tests/support/GoldenAccessTable.h"

#include <gtest/gtest.h>

namespace dovrel {
namespace {

// Checks the access rules built for one host against the golden table, then against many origins,
// command names and window labels. rules() and classifier() each build their object once, on first
// use, and the tests share it read-only. originOf() turns a URL into a classified origin, which
// resolve() takes together with a command and two labels. A grant is the matching entry of the
// command's own list, so the first test pins the order of that list and the second picks entries
// by position.
std::shared_ptr<const AccessRules> rules() {
    static auto built = AccessRules::forWebHost("dovrel.com").value();
    return built;
}

const OriginClassifier& classifier() {
    static const OriginClassifier c(Url::parse("https://dovrel.com/desktop").value());
    return c;
}

CallOrigin originOf(const char* url) {
    return classifier().classify(Url::parse(url).value());
}

TEST(AccessRules, GrantsExactlyTheDefaultSetsInTheirOrder) {
    const auto expected = test::goldenAccessTable();
    const auto& sets = defaultPermissionSets();
    // Stops here on a mismatch, because the loop below indexes the expected sets by the program's
    // count.
    ASSERT_EQ(sets.size(), expected.size());
    std::vector<std::string> all;
    for (std::size_t i = 0; i < sets.size(); ++i) {
        EXPECT_EQ(sets[i].name, expected[i].first);
        std::vector<std::string> commands;
        for (std::string_view c : sets[i].commands) {
            commands.emplace_back(c);
        }
        EXPECT_EQ(commands, expected[i].second) << expected[i].first;
        all.insert(all.end(), commands.begin(), commands.end());
    }
    // The flat list must follow the order of the sets, with nothing added, dropped or moved
    // between them.
    EXPECT_EQ(rules()->allowedCommands(), all);
    EXPECT_EQ(rules()->deniedCount(), 0u);
    EXPECT_FALSE(rules()->hasApplicationRules());

    for (const std::string& command : all) {
        const auto* entries = rules()->allowed(command);
        ASSERT_NE(entries, nullptr) << command;
        // Three entries per command: the local origin, the host, and its www form. The next test
        // relies on these positions.
        ASSERT_EQ(entries->size(), 3u);
        EXPECT_EQ((*entries)[0].origin.kind, OriginRule::Kind::Local);
        EXPECT_EQ((*entries)[1].origin.patternText, "https://dovrel.com/*");
        EXPECT_EQ((*entries)[2].origin.patternText, "https://www.dovrel.com/*");
        for (const ResolvedCommand& entry : *entries) {
            EXPECT_EQ(entry.windows, std::vector<std::string>{"main"});
            EXPECT_TRUE(entry.webviews.empty());
            EXPECT_FALSE(entry.scope);
        }
    }
}

TEST(AccessRules, ClassifiesAndGrantsOnlyTheProductHostAndItsWwwForm) {
    struct Case {
        const char* origin;
        bool local;
        int grantedEntry; // 0 none, else the entry number that grants
    };
    const Case cases[] = {
        {"https://dovrel.com", true, 1},
        {"https://dovrel.com/desktop?x#y", true, 1},
        {"https://DOVREL.com:443", true, 1},
        {"https://www.dovrel.com", false, 3},
        {"https://www.dovrel.com/any/path", false, 3},
        {"shell://localhost", true, 1},
        {"ipc://localhost", true, 1},
        {"http://dovrel.com", false, 0},       // another scheme
        {"https://dovrel.com:8443", false, 0}, // another port
        {"https://dovrel.com.", false, 0},     // a trailing dot
        {"https://app.dovrel.com", false, 0},  // another subdomain
        {"https://evildovrel.com", false, 0},  // a longer host ending in it
        {"https://dovrel.com.evil.com", false, 0},
        {"https://evil.com/dovrel.com", false, 0}, // the host in a path
        {"https://evil.com/?https://dovrel.com", false, 0},
        {"https://www.dovrel.com.evil.com", false, 0},
        {"https://www.dovrel.com:444", false, 0},
        {"wss://dovrel.com", false, 0},
        {"shell://localhost.evil", true, 1}, // every page of the shell's own schemes is local
        {"shellx://localhost", false, 0},
        {"file:///desktop", false, 0},
    };
    for (const Case& c : cases) {
        const CallOrigin origin = originOf(c.origin);
        EXPECT_EQ(origin.kind == CallOrigin::Kind::Local, c.local) << c.origin;
        auto grants = rules()->resolve("plugin:window|title", "main", "main", origin);
        // A refusal comes back as no value at all, not as an empty list.
        ASSERT_EQ(grants.has_value(), c.grantedEntry != 0) << c.origin;
        // A page is trusted exactly where it is granted something (the camera goes by it).
        EXPECT_EQ(rules()->trusts("main", "main", origin), c.grantedEntry != 0) << c.origin;
        // Even a local origin is not trusted under another window label.
        EXPECT_FALSE(rules()->trusts("other", "other", origin)) << c.origin;
        if (grants) {
            // The product host also fits the text of the second entry's pattern, yet a local
            // origin is granted by the first entry alone.
            ASSERT_EQ(grants->size(), 1u) << c.origin;
            // Compares addresses: a grant points into the rules' own list and is no copy, so the
            // rules must outlive it.
            EXPECT_EQ((*grants)[0], &(*rules()->allowed("plugin:window|title"))[c.grantedEntry - 1])
                << c.origin;
        }
    }
}

TEST(AccessRules, ResolvesOnlyExactCommandsInTheMainWindow) {
    const CallOrigin local = originOf("https://dovrel.com");
    EXPECT_TRUE(rules()->resolve("plugin:notification|notify", "main", "main", local));
    EXPECT_TRUE(rules()->resolve("plugin:tray|new", "main", "main", local));
    // Commands match as exact text. "plugin:window|close" names a known plugin but is not in its
    // default set, and the percent-encoded form is not decoded at this level.
    for (const char* command :
         {"plugin:window|close", "plugin:window|title|extra", "plugin:", "plugin:window",
          "plugin:WINDOW|title", "plugin:window|Title", "greet", "plugin%3Awindow%7Ctitle", ""}) {
        EXPECT_FALSE(rules()->resolve(command, "main", "main", local)) << command;
    }
    // Labels are case-sensitive and matched whole, and "*" given as a label is no wildcard.
    for (const char* label : {"other", "Main", "main2", "", "*"}) {
        EXPECT_FALSE(rules()->resolve("plugin:window|title", label, label, local)) << label;
    }
    // The web-view label alone does not matter: the window pattern decides.
    EXPECT_TRUE(rules()->resolve("plugin:window|title", "main", "other", local));
}

} // namespace
} // namespace dovrel
