// Spelling languages from locale names.
#include "platform/SpellingLanguages.h"

#include "base/Ascii.h"

#include <algorithm>

namespace dovrel {
namespace {

// Locale names become an ordered list of dictionary languages in three steps: each name is reduced
// to its language form, repeats are dropped, and the caller's `installed` check filters what
// remains. English is tried only when that leaves nothing, and the warning is built only when
// English is missing too.
constexpr std::string_view kEnglish = "en_US";

// "de_DE.UTF-8@euro" -> "de_DE"; nothing for "C", "POSIX" or a name that is not a language.
std::string languageOf(std::string_view locale) {
    // Without a dot or at sign the search gives npos, and substr then keeps the whole name.
    locale = locale.substr(0, locale.find_first_of(".@"));
    if (locale.empty() || locale == "C" || locale == "POSIX") {
        return {};
    }
    // Digits and hyphens fail this test as well, so "de-DE" yields nothing.
    const bool plain = std::ranges::all_of(locale, [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
    });
    return plain ? std::string(locale) : std::string();
}

// Debian's package of the Hunspell dictionary for `language`: "de_DE" -> "hunspell-de-de".
std::string dictionaryPackage(std::string language) {
    std::ranges::replace(language, '_', '-');
    return "hunspell-" + ascii::toLower(language);
}

} // namespace

SpellingChoice chooseSpellingLanguages(std::span<const std::string> localeNames,
                                       const std::function<bool(std::string_view)>& installed) {
    std::vector<std::string> wanted;
    for (const std::string& name : localeNames) {
        std::string language = languageOf(name);
        // The first occurrence keeps its place, so "de_DE.UTF-8", "de_DE", "de" become "de_DE",
        // "de".
        if (!language.empty() && std::ranges::find(wanted, language) == wanted.end()) {
            wanted.push_back(std::move(language));
        }
    }
    SpellingChoice choice;
    std::ranges::copy_if(wanted, std::back_inserter(choice.languages),
                         [&](const std::string& language) { return installed(language); });
    if (!choice.languages.empty()) {
        return choice;
    }
    if (installed(kEnglish)) {
        choice.languages.emplace_back(kEnglish);
        return choice;
    }
    // With only "C" listed, nothing is wanted and the warning names en_US and hunspell-en-us.
    const std::string first = wanted.empty() ? std::string(kEnglish) : wanted.front();
    choice.warning = "dovrel: spell checking is off: no dictionary is installed for " + first +
                     " (the package " + dictionaryPackage(first) + " brings one)";
    return choice;
}

} // namespace dovrel
