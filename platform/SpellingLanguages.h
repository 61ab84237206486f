// Thread: any. The languages text fields are checked in: the user's, in the forms the spelling
// library names dictionaries ("de_DE", "en"), for which a dictionary is installed.
#pragma once

#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace dovrel {

struct SpellingChoice {
    std::vector<std::string> languages; // empty: spell checking stays off
    std::string warning;                // a line for standard error when it stays off
};

// `localeNames` as the system lists the user's languages, most wanted first ("de_DE.UTF-8",
// "de_DE", "de", "C"): encodings and modifiers dropped, "C" and "POSIX" left out, each form once,
// kept when `installed` has a dictionary for it. With none, English when its dictionary is there;
// otherwise nothing, and the warning names the package that would bring the first language.
SpellingChoice chooseSpellingLanguages(std::span<const std::string> localeNames,
                                       const std::function<bool(std::string_view)>& installed);

} // namespace dovrel
