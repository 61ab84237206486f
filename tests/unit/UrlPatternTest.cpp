// The access-rule form of URL patterns, origin comparison, and patterns that must not take
// unbounded time.
#include "base/UrlPattern.h"

#include "base/Url.h"
#include "tests/support/ConformanceData.h"
#include "tests/support/RandomText.h"

#include <gtest/gtest.h>

namespace dovrel {
namespace {

// A component the rule leaves out widens to "*", so a rule naming only a host covers the whole
// site, whatever the path, search or hash.
TEST(RemoteUrlPattern, FillsPathSearchAndHashWithWildcards) {
    struct Case {
        const char* text;
        const char* pathname;
        const char* search;
        const char* hash;
    };
    // A lone "/" counts as no path and gives "*", not a match for the root page only. In the same
    // way "?#" with nothing after either mark gives "*" twice, while "?x#y" keeps x and y as
    // literal text.
    const Case cases[] = {
        {"https://dovrel.com/*", "/*", "*", "*"},
        {"https://dovrel.com", "*", "*", "*"},
        {"https://dovrel.com/", "*", "*", "*"},
        {"https://dovrel.com/app?x#y", "/app", "x", "y"},
        {"https://dovrel.com/app?#", "/app", "*", "*"},
    };
    for (const Case& c : cases) {
        // ASSERT rather than EXPECT, because the component reads below dereference the pattern.
        auto pattern = compileRemoteUrlPattern(c.text);
        ASSERT_TRUE(pattern) << c.text << ": " << pattern.error().description;
        EXPECT_EQ(pattern->component(UrlPatternComponent::Pathname), c.pathname) << c.text;
        EXPECT_EQ(pattern->component(UrlPatternComponent::Search), c.search) << c.text;
        EXPECT_EQ(pattern->component(UrlPatternComponent::Hash), c.hash) << c.text;
    }
}

TEST(RemoteUrlPattern, MatchesExactlyTheNamedHostOverHttps) {
    auto www = compileRemoteUrlPattern("https://www.dovrel.com/*");
    ASSERT_TRUE(www);
    // The URL is normalised before matching: the host is lowercased, and :443 disappears because
    // it is the default port of https, while :8443 stays and fails. The host has to match in full,
    // so neither an extra label in front nor a suffix behind gets through. Text that does not
    // parse as a URL is a plain false, not an error.
    const std::pair<const char*, bool> cases[] = {
        {"https://www.dovrel.com", true},
        {"https://www.dovrel.com/", true},
        {"https://WWW.Dovrel.com/desktop?x=1#top", true},
        {"https://www.dovrel.com:443/desktop", true},
        {"https://www.dovrel.com:8443/desktop", false},
        {"http://www.dovrel.com/desktop", false},
        {"https://dovrel.com/desktop", false},
        {"https://evil.www.dovrel.com/", false},
        {"https://www.dovrel.com.evil.com/", false},
        {"https://user@www.dovrel.com/", true}, // credentials are any by default
        {"not a url", false},
    };
    for (const auto& [url, expected] : cases) {
        EXPECT_EQ(www->test(url), expected) << url;
    }
}

TEST(RemoteUrlPattern, RefusesTextThatIsNotAPattern) {
    // No base URL is given here, so a relative pattern has no scheme or host to take.
    EXPECT_FALSE(compileRemoteUrlPattern("/relative/*"));
    EXPECT_FALSE(compileRemoteUrlPattern("https://(unclosed/*"));
}

// The same-origin oracle of urltestdata.json: two URLs with tuple origins have the same scheme,
// host and port exactly when their origins serialise the same.
TEST(UrlOrigin, SameSchemeHostAndPortAgreesWithTheOriginOracle) {
    const auto cases = test::loadConformanceFile("urltestdata.json");
    std::vector<Url> urls;
    for (const auto& c : cases) {
        // Opaque origins all serialise as "null", so as strings two unrelated ones would look
        // equal; the comparison holds for tuple origins only. Entries that are not objects carry
        // no URL.
        if (!c.is_object() || !c.contains("origin") || c["origin"] == "null") {
            continue;
        }
        // A null base means the input has to parse on its own.
        auto url = c["base"].is_null()
                       ? Url::parse(c["input"].get<std::string>())
                       : Url::parse(c["input"].get<std::string>(), c["base"].get<std::string>());
        ASSERT_TRUE(url);
        // The origin of a blob URL comes from the URL inside its path, while its own scheme stays
        // "blob" and it has no host, so the two sides compared below would not agree.
        if (url->scheme() != "blob") {
            urls.push_back(*url);
        }
    }
    // Keeps the pair loop from passing on an empty or nearly empty list: 201 URLs already make
    // 40,401 ordered pairs, each URL with itself included.
    ASSERT_GT(urls.size(), 200u);
    for (const Url& a : urls) {
        for (const Url& b : urls) {
            ASSERT_EQ(sameSchemeHostAndPort(a, b), a.origin() == b.origin())
                << a.href() << " vs " << b.href();
        }
    }
}

TEST(UrlOrigin, SchemeAndHostIgnoresThePort) {
    // The scheme is not one of the URL standard's special schemes, so it has no default port.
    const Url shell = Url::parse("shell://localhost").value();
    EXPECT_TRUE(sameSchemeAndHost(Url::parse("shell://localhost/index.html").value(), shell));
    EXPECT_TRUE(sameSchemeAndHost(Url::parse("shell://localhost:8080/").value(), shell));
    // Hosts are compared whole, not by prefix.
    EXPECT_FALSE(sameSchemeAndHost(Url::parse("shell://localhost.evil/").value(), shell));
    EXPECT_FALSE(sameSchemeAndHost(Url::parse("https://localhost/").value(), shell));
    // Without "//" the word localhost is an opaque path, so this URL has no host to compare.
    EXPECT_FALSE(sameSchemeAndHost(Url::parse("shell:localhost").value(), shell));
}

// A regular-expression group that backtracks exponentially is stopped by the step limit and
// counts as no match; the call returns.
TEST(UrlPattern, PathologicalRegExpGroupsEndAsNoMatch) {
    auto pattern = UrlPattern::create("https://example.com/:x((a+)+b)", std::nullopt);
    ASSERT_FALSE(pattern) << "nested capture groups are not allowed in a group";
    // The same kind of repetition without inner captures does compile. Each group can split a run
    // of a's in many ways: (?:a+)+ alone has 2^(n-1) splits for n letters, 4 for "aaa".
    for (const char* group : {"((?:a+)+b)", "((?:a|aa)+b)", "((?:a*)*b)"}) {
        auto slow = UrlPattern::create(std::string("https://example.com/:x") + group, std::nullopt);
        ASSERT_TRUE(slow) << slow.error().description;
        // The short match proves that the group works, so the false below comes from the long
        // input and not from a pattern that matches nothing.
        EXPECT_TRUE(slow->test("https://example.com/aaab")) << group;
        // No b follows the 5000 a's, so every split fails and an unlimited backtracking search
        // would try them all.
        EXPECT_FALSE(slow->test("https://example.com/" + std::string(5000, 'a') + "!")) << group;
    }
}

// Arbitrary pattern text gives a pattern or an error, and a pattern's canonical component
// strings compile again to themselves.
TEST(UrlPattern, ArbitraryTextGivesAPatternOrAnErrorAndCanonicalFormsAreStable) {
    // The fixed seed gives the same texts on each run, so a failure can be repeated.
    test::RandomText random(0x243F6A8885A308D3u);
    const std::string_view alphabet = "https:/.*?+(){}[]\\:ab1%#@ ";
    int compiled = 0;
    for (int i = 0; i < 5000; ++i) {
        // Even rounds start with a scheme and host marker; odd ones are mostly relative and lean
        // on the base URL below.
        std::string text = (i % 2 == 0 ? "https://" : "") + random.text(alphabet, 24, 5);
        auto pattern = UrlPattern::create(text, std::string("https://example.com/base/"));
        if (!pattern) {
            continue;
        }
        ++compiled;
        // The second compile gets the component strings alone, without the base, so they have to
        // carry everything the pattern took from it.
        UrlPatternInit init;
        for (std::size_t c = 0; c < kUrlPatternComponents; ++c) {
            init.components[c] = pattern->component(UrlPatternComponent(c));
        }
        auto again = UrlPattern::create(init);
        ASSERT_TRUE(again) << nlohmann::json(text).dump() << ": " << again.error().description;
        for (std::size_t c = 0; c < kUrlPatternComponents; ++c) {
            EXPECT_EQ(again->component(UrlPatternComponent(c)),
                      pattern->component(UrlPatternComponent(c)))
                << nlohmann::json(text).dump() << " " << kUrlPatternComponentNames[c];
        }
    }
    // Refused texts are skipped, so this makes sure that more than one in ten reached the round
    // trip.
    EXPECT_GT(compiled, 500);
}

} // namespace
} // namespace dovrel
