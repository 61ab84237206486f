// The engine checks spelling with enchant, in the UI process; the same library says which
// dictionaries are installed.
#include "platform/gtk/GtkSpellChecking.h"

#include "base/ErrorLine.h"
#include "platform/SpellingLanguages.h"

#include <enchant.h>
#include <memory>
#include <string>
#include <vector>
#include <webkit2/webkit2.h>

namespace dovrel {
namespace {

// Reads the user's languages, lets chooseSpellingLanguages pick among them by asking the broker
// about each tag, then hands the picks to `context`.
void checkSpellingInUsersLanguages(WebKitWebContext* context) {
    std::vector<std::string> names;
    // GLib owns this null-terminated list, most preferred first; a German locale yields entries
    // such as "de_DE" and "de", with "C" last.
    for (const char* const* name = g_get_language_names(); *name != nullptr; ++name) {
        names.emplace_back(*name);
    }
    const std::unique_ptr<EnchantBroker, decltype(&enchant_broker_free)> broker(
        enchant_broker_init(), enchant_broker_free);
    const SpellingChoice choice = chooseSpellingLanguages(names, [&](std::string_view language) {
        // A string_view need not end in a null character, which enchant's C call relies on.
        const std::string tag(language);
        // Without a broker, every language counts as having no dictionary.
        return broker && enchant_broker_dict_exists(broker.get(), tag.c_str()) != 0;
    });
    if (choice.languages.empty()) {
        writeErrorLine(choice.warning);
        return;
    }
    // These pointers borrow from `choice.languages`, which must stay alive and unchanged until the
    // last call below.
    std::vector<const char*> languages;
    for (const std::string& language : choice.languages) {
        languages.push_back(language.c_str());
    }
    // The engine finds the end of the array by this null.
    languages.push_back(nullptr);
    webkit_web_context_set_spell_checking_enabled(context, TRUE);
    webkit_web_context_set_spell_checking_languages(context, languages.data());
}

} // namespace

void checkSpellingInUsersLanguagesSoon(WebKitWebContext* context) {
    // The idle source owns a reference to `context`, so the context outlives the wait; removing
    // the source after its single run releases it.
    g_idle_add_full(
        G_PRIORITY_LOW,
        [](gpointer data) -> gboolean {
            checkSpellingInUsersLanguages(static_cast<WebKitWebContext*>(data));
            return G_SOURCE_REMOVE;
        },
        g_object_ref(context), g_object_unref);
}

} // namespace dovrel
