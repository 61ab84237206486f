// The URL parser against the web-platform-tests data: urltestdata.json (parsing, components,
// origins, expected failures), and IdnaTestV2.json / toascii.json for domain to ASCII.
#include "base/Host.h"
#include "base/Url.h"
#include "base/Utf8.h"
#include "tests/support/ConformanceData.h"
#include "tests/support/RandomText.h"

#include <gtest/gtest.h>

namespace dovrel {
namespace {

using nlohmann::json;

void report(const char* file, int passed, int failed) {
    std::printf("%s: %d passed, %d failed\n", file, passed, failed);
}

// Runs one file of URL parsing cases; returns the number of cases.
int runUrlTestFile(const char* file) {
    const json cases = test::loadConformanceFile(file);
    int passed = 0;
    int failed = 0;
    for (const json& c : cases) {
        if (!c.is_object()) {
            continue; // comments
        }
        const std::string input = c["input"];
        const std::string where = "input " + json(input).dump() + " base " + c["base"].dump();
        Result<Url> url = c["base"].is_null() ? Url::parse(input)
                                              : Url::parse(input, c["base"].get<std::string>());
        bool ok = true;
        if (c.value("failure", false)) {
            ok = !url.has_value();
            EXPECT_FALSE(url.has_value()) << where << " parsed as " << url->href();
        } else if (!url) {
            ok = false;
            ADD_FAILURE() << where << ": " << url.error().description;
        } else {
            const std::pair<const char*, std::string> components[] = {
                {"href", url->href()},         {"protocol", url->protocol()},
                {"username", url->username()}, {"password", url->password()},
                {"host", url->host()},         {"hostname", url->hostname()},
                {"port", url->port()},         {"pathname", url->pathname()},
                {"search", url->search()},     {"hash", url->hash()},
            };
            for (const auto& [name, actual] : components) {
                if (c[name] != actual) {
                    ok = false;
                    ADD_FAILURE() << where << ": " << name << " is " << json(actual).dump()
                                  << ", expected " << c[name].dump();
                }
            }
            if (c.contains("origin") && c["origin"] != url->origin()) {
                ok = false;
                ADD_FAILURE() << where << ": origin is " << url->origin() << ", expected "
                              << c["origin"].dump();
            }
        }
        ++(ok ? passed : failed);
    }
    report(file, passed, failed);
    return passed + failed;
}

TEST(UrlConformance, UrlTestData) {
    EXPECT_EQ(runUrlTestFile("urltestdata.json"), 891);
}

// Inputs with unpaired surrogates, which reach the parser as U+FFFD.
TEST(UrlConformance, UrlTestDataJavaScriptOnly) {
    EXPECT_GT(runUrlTestFile("urltestdata-javascript-only.json"), 0);
}

// Cases this build cannot check, each with its reason. Only cases that newer data makes valid
// are skipped: the ones expected to fail are still checked.
struct Skip {
    std::string_view contains; // UTF-8; the empty text matches only the empty input
    const char* reason;
};
constexpr Skip kToAsciiSkips[] = {
    {"", "an empty host cannot be written into a URL, so there is nothing to parse"},
    {"\xE3\x9B\xBC", "U+36FC became valid after Unicode 15, the data of Debian's ICU 72"},
    {"\xF0\xAF\xA1\xA8", "U+2F868 maps to U+36FC, valid only after Unicode 15 (ICU 72)"},
    {"\xF0\xB2\xA4\xB1", "U+32931 is assigned in Unicode 17, unknown to ICU 72"},
    {"\xF0\xB2\xAE\x9A", "U+32B9A is assigned in Unicode 17, unknown to ICU 72"},
};

const Skip* skipFor(const std::string& input) {
    for (const Skip& skip : kToAsciiSkips) {
        if (skip.contains.empty() ? input.empty()
                                  : input.find(skip.contains) != std::string::npos) {
            return &skip;
        }
    }
    return nullptr;
}

void runToAsciiFile(const char* file) {
    const json cases = test::loadConformanceFile(file);
    int passed = 0;
    int failed = 0;
    int skipped = 0;
    for (const json& c : cases) {
        if (!c.is_object()) {
            continue;
        }
        const std::string input = c["input"];
        if (!c["output"].is_null() && skipFor(input) != nullptr) {
            ++skipped;
            continue;
        }
        // Through the host parser, as a URL host would go (which also reads IPv4 forms), and
        // through a whole URL the way the reference harness checks it.
        auto host = parseHost(decodeUtf8(input), false);
        auto url = Url::parse("https://" + input + "/x");
        bool ok;
        if (c["output"].is_null()) {
            ok = !host.has_value() && !url.has_value();
            EXPECT_FALSE(host.has_value())
                << file << " " << json(input).dump() << " gave " << *host;
        } else {
            ok = host.has_value() && *host == c["output"] && url && url->hostname() == c["output"];
            EXPECT_TRUE(host && *host == c["output"])
                << file << " " << json(input).dump() << " expected " << c["output"].dump()
                << " got " << (host ? *host : "failure: " + host.error().description);
        }
        ++(ok ? passed : failed);
    }
    report(file, passed, failed);
    std::printf("%s: %d skipped (see kToAsciiSkips)\n", file, skipped);
}

TEST(UrlConformance, IdnaTestV2) {
    runToAsciiFile("IdnaTestV2.json");
}

TEST(UrlConformance, ToAscii) {
    runToAsciiFile("toascii.json");
}

} // namespace
} // namespace dovrel

namespace dovrel {
namespace {

// Arbitrary bytes never crash the parser, and whatever it accepts serialises to a URL that
// parses back to itself.
TEST(UrlParser, ArbitraryBytesGiveAResultOrAnErrorAndResultsRoundTrip) {
    test::RandomText random(0x9E3779B97F4A7C15u);
    const std::string_view alphabet = "htps:/\\@[]%.?#0123456789abcxn-\t :";
    int accepted = 0;
    for (int i = 0; i < 20000; ++i) {
        std::string input = random.text(alphabet, 40, 3);
        if (i % 2 == 0) {
            input = "https://" + input;
        }
        auto url = Url::parse(input);
        if (!url) {
            continue;
        }
        ++accepted;
        auto again = Url::parse(url->href());
        ASSERT_TRUE(again) << nlohmann::json(input).dump() << " -> " << url->href();
        EXPECT_EQ(again->href(), url->href()) << nlohmann::json(input).dump();
    }
    EXPECT_GT(accepted, 1000);
}

} // namespace
} // namespace dovrel
