// Spell checking in the page's text fields: suggestions in the engine's context menu, in the
// user's languages, and what the program says when no dictionary is installed.
#include "tests/e2e/support/DesktopTest.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

namespace dovrel::e2e {
namespace {

class SpellingTest : public DesktopTest {
protected:
    SpellingTest()
        : DesktopTest(R"(<!doctype html><body style="margin:0">
                <textarea id=text spellcheck=true style="position:fixed;left:10px;top:10px;
                  width:500px;height:120px;font-size:28px"></textarea>)") {}
};

// The labels of the spelling suggestions at the top of a context menu.
struct Suggestions {
    std::vector<std::string> labels;
    std::vector<GAction*> actions; // the items' actions, by label
    bool seen = false;
    ~Suggestions() {
        for (GAction* action : actions) {
            g_object_unref(action);
        }
    }
};

gboolean onContextMenu(WebKitWebView*, WebKitContextMenu* menu, GdkEvent*, WebKitHitTestResult*,
                       Suggestions* suggestions) {
    suggestions->seen = true;
    for (GList* item = webkit_context_menu_get_items(menu); item != nullptr; item = item->next) {
        auto* entry = WEBKIT_CONTEXT_MENU_ITEM(item->data);
        if (webkit_context_menu_item_get_stock_action(entry) !=
            WEBKIT_CONTEXT_MENU_ACTION_SPELLING_GUESS) {
            break;
        }
        // The item's label lives on its (deprecated) GtkAction only.
        G_GNUC_BEGIN_IGNORE_DEPRECATIONS
        GtkAction* action = webkit_context_menu_item_get_action(entry);
        const char* label = action != nullptr ? gtk_action_get_label(action) : nullptr;
        G_GNUC_END_IGNORE_DEPRECATIONS
        suggestions->labels.emplace_back(label != nullptr ? label : "");
        suggestions->actions.push_back(
            G_ACTION(g_object_ref(webkit_context_menu_item_get_gaction(entry))));
    }
    return FALSE; // the menu is shown as the engine made it
}

TEST_F(SpellingTest, AMisspelledWordGetsSuggestionsThatReplaceIt) {
    onDesktop([&](Application&, WebKitWebView* view) {
        Suggestions suggestions;
        g_signal_connect(view, "context-menu", G_CALLBACK(onContextMenu), &suggestions);
        // Typed by the user, so the engine checks it as it would a user's word.
        const auto window = findWindow("Dovrel");
        ASSERT_TRUE(window);
        ASSERT_EQ(runCommand({"xdotool", "windowactivate", "--sync", window->id}).status, 0);
        clickInPage(view, 100, 50);
        ASSERT_TRUE(waitUntilPage(view, "document.activeElement === text"));
        ASSERT_EQ(runCommand({"xdotool", "type", "--delay", "30", "recieve "}).status, 0);
        ASSERT_TRUE(waitUntilPage(view, "text.value === 'recieve '"))
            << evaluate(view, "return [text.value, document.activeElement.id];").value_or("?");
        spinFor(500ms); // the checker marks the word, which nothing reports, before the menu opens
        clickInPage(view, 40, 30, 3);
        ASSERT_TRUE(spinUntil([&] { return suggestions.seen; }));
        const auto at = std::ranges::find(suggestions.labels, "receive");
        ASSERT_NE(at, suggestions.labels.end()) << testing::PrintToString(suggestions.labels);
        // Choosing it in the menu replaces the word.
        spinFor(300ms); // the menu is drawn before its item is chosen, as a user would see it
        g_action_activate(suggestions.actions[std::size_t(at - suggestions.labels.begin())],
                          nullptr);
        EXPECT_TRUE(waitUntilPage(view, "text.value === 'receive '"))
            << evaluate(view, "return text.value;").value_or("?");
    });
}

// Without any dictionary (the folders hidden in a mount namespace of the program's own), spell
// checking stays off and one line says which package would turn it on.
TEST_F(SpellingTest, WithoutADictionaryTheProgramSaysWhichPackageWouldBringOne) {
    ChildProcess app({"unshare", "--map-root-user", "--mount", "sh", "-c",
                      "for d in /usr/share/hunspell /usr/share/myspell /usr/share/aspell "
                      "/var/lib/aspell; do [ -d \"$d\" ] && mount -t tmpfs none \"$d\"; done; "
                      "exec env LANGUAGE= LC_ALL=de_DE.UTF-8 \"$@\"",
                      "sh", DOVREL_E2E_APP, "--host", server.host(), "--certificate",
                      server.certificatePath()});
    ASSERT_TRUE(askedForItsPage(app, server)) << app.stderrText();
    EXPECT_TRUE(spinUntil([&] {
        return app.stderrText().find("dovrel: spell checking is off: no dictionary is installed "
                                     "for de_DE (the package hunspell-de-de brings one)\n") !=
               std::string::npos;
    })) << app.stderrText();
    EXPECT_EQ(closeWindowOf(app), 0) << app.stderrText();
}

} // namespace
} // namespace dovrel::e2e
