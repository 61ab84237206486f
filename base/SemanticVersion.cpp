// Strict semantic-version parsing and formatting.
#include "base/SemanticVersion.h"

#include <charconv>

namespace dovrel {
namespace {

// Turns version text into three 64-bit numbers and two optional strings, and back.
// parseSemanticVersion cuts the build part off the end, then the pre-release, and splits what is
// left at its dots; the helpers check each piece, and the first fault found ends the parse with a
// message. toString joins the parts again in the same order.
bool isDigits(std::string_view s) {
    return !s.empty() && s.find_first_not_of("0123456789") == std::string_view::npos;
}

bool isIdentifier(std::string_view s) {
    return !s.empty() &&
           s.find_first_not_of("0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ-") ==
               std::string_view::npos;
}

Result<std::uint64_t> parseNumber(std::string_view s, std::string_view what) {
    if (!isDigits(s)) {
        return fail("invalid " + std::string(what) + " version number \"" + std::string(s) + "\"");
    }
    if (s.size() > 1 && s[0] == '0') {
        return fail("leading zero in " + std::string(what) + " version number");
    }
    std::uint64_t value = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
    // The text is known to be all digits by now, so overflow is what fails here:
    // 18446744073709551615 fits, one more does not.
    if (ec != std::errc{} || end != s.data() + s.size()) {
        return fail(std::string(what) + " version number is too large");
    }
    return value;
}

// Checks each dot-separated identifier of a pre-release or build part.
Result<void> checkIdentifiers(std::string_view part, std::string_view what, bool numericRule) {
    // Runs at least once, so an empty part, as in "1.0.0-", yields one empty identifier and is
    // refused; "a..b" fails in the same way.
    for (std::size_t start = 0;;) {
        std::size_t dot = part.find('.', start);
        std::string_view id =
            part.substr(start, dot == std::string_view::npos ? part.npos : dot - start);
        if (!isIdentifier(id)) {
            return fail("invalid " + std::string(what) + " identifier \"" + std::string(id) + "\"");
        }
        // "01" fails but "0" and "01a" pass: the rule is for identifiers made of digits alone, and
        // build parts are exempt from it.
        if (numericRule && isDigits(id) && id.size() > 1 && id[0] == '0') {
            return fail("leading zero in numeric " + std::string(what) + " identifier");
        }
        if (dot == std::string_view::npos) {
            return {};
        }
        start = dot + 1;
    }
}

} // namespace

Result<SemanticVersion> parseSemanticVersion(std::string_view text) {
    SemanticVersion version;
    std::string_view rest = text;

    // The build goes first because it may hold a '-': in "1.0.0+a-b" a search for the dash first
    // would find a pre-release "b".
    if (auto plus = rest.find('+'); plus != std::string_view::npos) {
        version.build = std::string(rest.substr(plus + 1));
        rest = rest.substr(0, plus);
        DOVREL_TRY(checkIdentifiers(version.build, "build", false));
    }
    if (auto dash = rest.find('-'); dash != std::string_view::npos) {
        version.preRelease = std::string(rest.substr(dash + 1));
        rest = rest.substr(0, dash);
        DOVREL_TRY(checkIdentifiers(version.preRelease, "pre-release", true));
    }

    std::uint64_t* fields[] = {&version.major, &version.minor, &version.patch};
    static constexpr std::string_view kNames[] = {"major", "minor", "patch"};
    for (int i = 0; i < 3; ++i) {
        std::size_t dot = rest.find('.');
        bool last = i == 2;
        if (last != (dot == std::string_view::npos)) {
            return fail("expected major.minor.patch in \"" + std::string(text) + "\"");
        }
        DOVREL_TRY_ASSIGN(auto number, parseNumber(rest.substr(0, dot), kNames[i]));
        *fields[i] = number;
        rest = last ? std::string_view{} : rest.substr(dot + 1);
    }
    return version;
}

std::string SemanticVersion::toString() const {
    std::string text =
        std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(patch);
    if (!preRelease.empty()) {
        text += "-" + preRelease;
    }
    if (!build.empty()) {
        text += "+" + build;
    }
    return text;
}

} // namespace dovrel
