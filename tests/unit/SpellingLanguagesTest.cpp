// Spelling languages: the user's locale names, reduced and kept where a dictionary is installed.
#include "platform/SpellingLanguages.h"

#include <gtest/gtest.h>
#include <set>

namespace dovrel {
namespace {

TEST(SpellChecking, TheUsersLanguagesWithADictionaryOrEnglishOrNoneWithAWarning) {
    struct Case {
        std::vector<std::string> locale;
        std::set<std::string, std::less<>> installed;
        std::vector<std::string> languages;
        std::string warning;
    };
    const Case cases[] = {
        {{"de_DE.UTF-8", "de_DE", "de.UTF-8", "de", "C"}, {"de_DE", "en_US"}, {"de_DE"}, ""},
        {{"fr_CH.UTF-8@euro", "fr_CH", "fr", "C"}, {"fr", "fr_CH"}, {"fr_CH", "fr"}, ""},
        // Two languages of the user's, each with its dictionary.
        {{"nl_BE.UTF-8", "nl_BE", "nl", "en_GB", "en", "C"}, {"nl", "en_GB"}, {"nl", "en_GB"}, ""},
        // None of the user's: English, when it is there.
        {{"ja_JP.UTF-8", "ja_JP", "ja", "C"}, {"en_US"}, {"en_US"}, ""},
        {{"C.UTF-8", "C"}, {"en_US"}, {"en_US"}, ""},
        // Nothing at all: off, and the line says what would turn it on.
        {{"de_DE.UTF-8", "de_DE", "de", "C"},
         {},
         {},
         "dovrel: spell checking is off: no dictionary is installed for de_DE (the package "
         "hunspell-de-de brings one)"},
        {{"C"},
         {},
         {},
         "dovrel: spell checking is off: no dictionary is installed for en_US (the "
         "package hunspell-en-us brings one)"},
        // Names that are no language are never asked for.
        {{"../../x", "de_DE"}, {"../../x", "de_DE"}, {"de_DE"}, ""},
    };
    for (const Case& c : cases) {
        const SpellingChoice choice = chooseSpellingLanguages(
            c.locale, [&](std::string_view language) { return c.installed.contains(language); });
        EXPECT_EQ(choice.languages, c.languages) << c.locale.front();
        EXPECT_EQ(choice.warning, c.warning) << c.locale.front();
    }
}

} // namespace
} // namespace dovrel
