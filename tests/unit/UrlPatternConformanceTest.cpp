// URL patterns against urlpatterntestdata.json: compile results and canonical component strings,
// exactly empty components, matches with their groups, and expected errors. The defaults for
// components a case leaves out follow the reference harness. The result's `inputs` member is
// only an echo of the call's arguments in the JavaScript binding and is not checked.
#include "base/Url.h"
#include "base/UrlPattern.h"
#include "tests/support/ConformanceData.h"

#include <gtest/gtest.h>

namespace dovrel {
namespace {

using nlohmann::json;

// Copies only the members that are present, so an omitted component stays distinct from one given
// as an empty string. Serves both pattern records and match inputs.
UrlPatternInit initFrom(const json& object) {
    UrlPatternInit init;
    for (std::size_t i = 0; i < kUrlPatternComponents; ++i) {
        const std::string name(kUrlPatternComponentNames[i]);
        if (object.contains(name)) {
            init.components[i] = object[name].get<std::string>();
        }
    }
    if (object.contains("baseURL")) {
        init.baseURL = object["baseURL"].get<std::string>();
    }
    return init;
}

Result<UrlPattern> construct(const json& args) {
    UrlPatternOptions options;
    std::optional<std::string> baseURL;
    // With three arguments the second has to be the base URL. With two it may be a base URL or an
    // options object, which the loop below tells apart by type.
    if (args.size() > 2 && !args[1].is_string()) {
        return fail("the base URL argument is not a string"); // as the JavaScript binding
    }
    for (std::size_t i = 1; i < args.size(); ++i) {
        if (args[i].is_string()) {
            baseURL = args[i].get<std::string>();
        } else if (args[i].is_object()) {
            options.ignoreCase = args[i].value("ignoreCase", false);
        }
    }
    // No arguments means an empty record, for which expectedComponent() answers "*" wherever the
    // case lists nothing else.
    if (args.empty()) {
        return UrlPattern::create(UrlPatternInit{}, options);
    }
    if (args[0].is_string()) {
        return UrlPattern::create(args[0].get<std::string>(), baseURL, options);
    }
    // A record carries its base in its own baseURL member, so a separate one is an error, even
    // when it is an empty string.
    if (baseURL) {
        return fail("a base URL cannot come with an init record");
    }
    return UrlPattern::create(initFrom(args[0]), options);
}

// The compiled string the reference harness expects when a case does not list it.
std::string expectedComponent(const json& entry, const std::string& component) {
    // The first source that applies wins: the listed value, an exactly empty component, the
    // record's own text, a wildcard after an earlier component, the base URL, and at last a
    // wildcard.
    const json& expectedObj = entry.value("expected_obj", json::object());
    if (expectedObj.is_object() && expectedObj.contains(component)) {
        return expectedObj[component];
    }
    const json& pattern = entry["pattern"];
    const json empty = entry.value("exactly_empty_components", json::array());
    if (std::ranges::find(empty, json(component)) != empty.end()) {
        return "";
    }
    const bool init = !pattern.empty() && pattern[0].is_object();
    if (init && pattern[0].contains(component)) {
        return pattern[0][component];
    }
    static const std::map<std::string, std::vector<std::string>> kEarlier = {
        {"protocol", {}},
        {"hostname", {"protocol"}},
        {"port", {"protocol", "hostname"}},
        {"username", {}},
        {"password", {}},
        {"pathname", {"protocol", "hostname", "port"}},
        {"search", {"protocol", "hostname", "port", "pathname"}},
        {"hash", {"protocol", "hostname", "port", "pathname", "search"}},
    };
    if (init) {
        for (const std::string& earlier : kEarlier.at(component)) {
            if (pattern[0].contains(earlier)) {
                return "*";
            }
        }
    }
    // The base sits inside the record or, failing that, in the second argument. A second argument
    // that is an options object is passed over.
    std::optional<Url> base;
    if (init && pattern[0].contains("baseURL")) {
        base = Url::parse(pattern[0]["baseURL"].get<std::string>()).value();
    } else if (pattern.size() > 1 && pattern[1].is_string()) {
        base = Url::parse(pattern[1].get<std::string>()).value();
    }
    // Credentials are not inherited: username and password fall through to "*" even when the base
    // URL has them.
    if (base && component != "username" && component != "password") {
        if (component == "protocol") {
            return base->scheme();
        }
        if (component == "hostname") {
            return base->hostname();
        }
        if (component == "port") {
            return base->port();
        }
        if (component == "pathname") {
            return base->pathname();
        }
        if (component == "search") {
            // The expected string leaves out the delimiter, so a base with "?q=1" gives "q=1". The
            // empty check matters because substr(1) throws on an empty string.
            return base->search().empty() ? "" : base->search().substr(1);
        }
        // Only hash reaches this line, and it loses its "#" in the same way.
        return base->hash().empty() ? "" : base->hash().substr(1);
    }
    return "*";
}

UrlPatternInput inputFrom(const json& inputs) {
    UrlPatternInput input;
    // A case with an empty input list is matched as an empty record, not as an empty URL string.
    if (inputs.empty() || inputs[0].is_object()) {
        input.init = initFrom(inputs.empty() ? json::object() : inputs[0]);
    } else {
        input.url = inputs[0].get<std::string>();
    }
    if (inputs.size() > 1) {
        input.baseURL = inputs[1].get<std::string>();
    }
    return input;
}

// Compares one case; returns whether it passed, reporting every difference.
bool checkEntry(const json& entry) {
    const std::string where = "pattern " + entry["pattern"].dump() + " inputs " +
                              entry.value("inputs", json::array()).dump();
    auto pattern = construct(entry["pattern"]);
    // The string "error" in place of an object means construction must fail, which leaves nothing
    // to compare or match. The null default lets cases without the member go on.
    if (entry.value("expected_obj", json()) == "error") {
        EXPECT_FALSE(pattern.has_value()) << where << ": constructed, expected an error";
        return !pattern.has_value();
    }
    if (!pattern) {
        ADD_FAILURE() << where << ": " << pattern.error().description;
        return false;
    }
    // A mismatch clears this flag without returning, so one run reports every differing component
    // and still tries the match.
    bool ok = true;
    for (std::size_t i = 0; i < kUrlPatternComponents; ++i) {
        const std::string name(kUrlPatternComponentNames[i]);
        const std::string expected = expectedComponent(entry, name);
        const std::string& actual = pattern->component(UrlPatternComponent(i));
        if (actual != expected) {
            ok = false;
            ADD_FAILURE() << where << ": " << name << " compiled to " << json(actual).dump()
                          << ", expected " << json(expected).dump();
        }
    }
    // Without both members the case checks compilation only. A null expected_match counts as
    // present and goes on, since null stands for "must not match".
    if (!entry.contains("inputs") || !entry.contains("expected_match")) {
        return ok;
    }
    auto result = pattern->exec(inputFrom(entry["inputs"]));
    const json& expectedMatch = entry["expected_match"];
    if (expectedMatch == "error") {
        EXPECT_FALSE(result.has_value()) << where << ": matched, expected an error";
        return ok && !result.has_value();
    }
    // The answer from exec() has two layers: the outer one can hold an error, and the inner one is
    // empty when the input simply did not match.
    if (!result) {
        ADD_FAILURE() << where << ": " << result.error().description;
        return false;
    }
    if (expectedMatch.is_null()) {
        // Only a lone string is also put through test(); cases with a record or a base URL are
        // checked by exec() alone.
        if (entry["inputs"].size() == 1 && entry["inputs"][0].is_string()) {
            EXPECT_FALSE(pattern->test(entry["inputs"][0].get<std::string>())) << where;
        }
        EXPECT_FALSE(result->has_value()) << where << ": matched, expected no match";
        return ok && !result->has_value();
    }
    if (!result->has_value()) {
        ADD_FAILURE() << where << ": no match, expected " << expectedMatch.dump();
        return false;
    }
    if (entry["inputs"].size() == 1 && entry["inputs"][0].is_string()) {
        // test() takes its own, allocation-free path: it must agree with exec().
        EXPECT_TRUE(pattern->test(entry["inputs"][0].get<std::string>())) << where;
    }
    const json empty = entry.value("exactly_empty_components", json::array());
    for (std::size_t i = 0; i < kUrlPatternComponents; ++i) {
        const std::string name(kUrlPatternComponentNames[i]);
        json expected;
        if (expectedMatch.contains(name)) {
            expected = expectedMatch[name];
        } else {
            // A component the case omits should have matched empty text through "*", whose capture
            // is group "0". An exactly empty pattern captures nothing, so its groups stay empty.
            // The nested braces build a JSON object because each pair starts with a string.
            expected = {{"input", ""}, {"groups", json::object()}};
            if (std::ranges::find(empty, json(name)) == empty.end()) {
                expected["groups"]["0"] = "";
            }
        }
        const UrlPatternComponentResult& component = (**result).components[i];
        json actual = {{"input", component.input}, {"groups", json::object()}};
        for (const auto& [group, value] : component.groups) {
            // A group without a value becomes JSON null, which the comparison below keeps apart
            // from a group that captured an empty string.
            actual["groups"][group] = value ? json(*value) : json(nullptr);
        }
        if (actual != expected) {
            ok = false;
            ADD_FAILURE() << where << ": " << name << " matched " << actual.dump() << ", expected "
                          << expected.dump();
        }
    }
    return ok;
}

TEST(UrlPatternConformance, UrlPatternTestData) {
    const json cases = test::loadConformanceFile("urlpatterntestdata.json");
    int passed = 0;
    int failed = 0;
    for (const json& entry : cases) {
        ++(checkEntry(entry) ? passed : failed);
    }
    std::printf("urlpatterntestdata.json: %d passed, %d failed\n", passed, failed);
    // Pins the number of entries, so a data file that lost or gained cases is noticed. Mismatches
    // themselves have already been reported by checkEntry().
    EXPECT_EQ(passed + failed, 369);
}

} // namespace
} // namespace dovrel
