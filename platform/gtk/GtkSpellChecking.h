// Thread: UI. Spell checking in the text fields of every page: the engine's, in the user's
// languages for which a dictionary is installed.
#pragma once

typedef struct _WebKitWebContext WebKitWebContext;

namespace dovrel {

// Turns the engine's spell checking on for `context` in the languages the system lists for the
// user (`g_get_language_names`) that have a dictionary, or English; with no dictionary at all it
// stays off and one line on standard error names the package that would bring one. This happens
// once the UI thread has nothing more urgent to do: the engine loads its dictionaries as the
// languages are set (some tens of milliseconds, on this thread), and nothing needs them before
// the user types, so they load while the first page's process starts rather than before it.
void checkSpellingInUsersLanguagesSoon(WebKitWebContext* context);

} // namespace dovrel
