// The resolved access table, origin classification and grant resolution.
#include "bridge/AccessRules.h"

#include <gtest/gtest.h>

namespace dovrel {
namespace {

// The table is built on the first call and kept, so separate calls hand out the same object. The
// origin test needs that: it compares the addresses of entries it got through two calls.
std::shared_ptr<const AccessRules> rules() {
    static auto built = AccessRules::forWebHost("dovrel.com").value();
    return built;
}

const OriginClassifier& classifier() {
    static const OriginClassifier c(Url::parse("https://dovrel.com/desktop").value());
    return c;
}

// Takes texts that parse as URLs, odd hosts included, because the result of the parse is unwrapped
// without a test of its own.
CallOrigin originOf(const char* url) {
    return classifier().classify(Url::parse(url).value());
}

// Sets, the commands in each and the resolved table are compared as sequences, so a command that
// is added, dropped or moved fails here until `expected` changes with it.
TEST(AccessRules, GrantsExactlyTheDefaultSetsInTheirOrder) {
    const std::vector<std::pair<std::string, std::vector<std::string>>> expected = {
        {"core:path:default",
         {"resolve_directory", "resolve", "normalize", "join", "dirname", "extname", "basename",
          "is_absolute"}},
        {"core:event:default", {"listen", "unlisten", "emit", "emit_to"}},
        {"core:window:default", {"get_all_windows",    "scale_factor",
                                 "inner_position",     "outer_position",
                                 "inner_size",         "outer_size",
                                 "is_fullscreen",      "is_minimized",
                                 "is_maximized",       "is_focused",
                                 "is_decorated",       "is_resizable",
                                 "is_maximizable",     "is_minimizable",
                                 "is_closable",        "is_visible",
                                 "is_enabled",         "title",
                                 "current_monitor",    "primary_monitor",
                                 "monitor_from_point", "available_monitors",
                                 "cursor_position",    "theme",
                                 "is_always_on_top",   "activity_name",
                                 "scene_identifier",   "internal_toggle_maximize"}},
        {"core:webview:default",
         {"get_all_webviews", "webview_position", "webview_size", "internal_toggle_devtools"}},
        {"core:app:default",
         {"version", "name", "shell_version", "identifier", "bundle_type", "register_listener",
          "remove_listener", "supports_multiple_windows"}},
        {"core:image:default", {"new", "from_bytes", "from_path", "rgba", "size"}},
        {"core:resources:default", {"close"}},
        {"core:menu:default",
         {"new",
          "append",
          "prepend",
          "insert",
          "remove",
          "remove_at",
          "items",
          "get",
          "popup",
          "create_default",
          "set_as_app_menu",
          "set_as_window_menu",
          "text",
          "set_text",
          "is_enabled",
          "set_enabled",
          "set_accelerator",
          "set_as_windows_menu_for_nsapp",
          "set_as_help_menu_for_nsapp",
          "is_checked",
          "set_checked",
          "set_icon"}},
        {"core:tray:default",
         {"new", "get_by_id", "remove_by_id", "set_icon", "set_menu", "set_tooltip", "set_title",
          "set_visible", "set_temp_dir_path", "set_icon_as_template", "set_icon_with_as_template",
          "set_show_menu_on_left_click"}},
        {"notification:default",
         {"is_permission_granted", "request_permission", "notify", "register_action_types",
          "register_listener", "remove_listener", "cancel", "get_pending", "remove_active",
          "get_active", "check_permissions", "show", "batch", "list_channels", "delete_channel",
          "create_channel", "permission_state"}},
    };
    const auto& sets = defaultPermissionSets();
    // The loop below indexes `expected` with positions of `sets`, so unequal lengths must end the
    // test here.
    ASSERT_EQ(sets.size(), expected.size());
    std::vector<std::string> all;
    for (std::size_t i = 0; i < sets.size(); ++i) {
        EXPECT_EQ(sets[i].name, expected[i].first);
        // "core:path:default" grants path commands, "notification:default" notification ones.
        std::string plugin = expected[i].first.substr(0, expected[i].first.rfind(':'));
        // Cutting at the last colon leaves `core:path` for the first set and `notification` for
        // the last; the five characters of `core:` are dropped from the former, which gives
        // `path`.
        if (plugin.starts_with("core:")) {
            plugin.erase(0, 5);
        }
        std::vector<std::string> commands;
        for (std::string_view c : sets[i].commands) {
            commands.emplace_back(c);
        }
        std::vector<std::string> want;
        for (const std::string& name : expected[i].second) {
            // For `join` in the path set this gives `plugin:path|join`, the full name a call is
            // resolved by.
            want.push_back("plugin:" + plugin + "|" + name);
        }
        EXPECT_EQ(commands, want) << expected[i].first;
        all.insert(all.end(), want.begin(), want.end());
    }
    // The sets hold 8, 4, 28, 4, 8, 5, 1, 22, 12 and 17 commands, which add up to 109. An edit
    // made to both lists still has to change this number.
    EXPECT_EQ(all.size(), 109u);
    EXPECT_EQ(rules()->allowedCommands(), all);
    EXPECT_EQ(rules()->deniedCount(), 0u);
    EXPECT_FALSE(rules()->hasApplicationRules());

    for (const std::string& command : all) {
        const auto* entries = rules()->allowed(command);
        ASSERT_NE(entries, nullptr) << command;
        // One entry is for local pages, one for the host and one for its www form. Their order
        // matters to the next test, which names the granting entry by its position.
        ASSERT_EQ(entries->size(), 3u);
        EXPECT_EQ((*entries)[0].origin.kind, OriginRule::Kind::Local);
        EXPECT_EQ((*entries)[1].origin.patternText, "https://dovrel.com/*");
        EXPECT_EQ((*entries)[2].origin.patternText, "https://www.dovrel.com/*");
        for (const ResolvedCommand& entry : *entries) {
            EXPECT_EQ(entry.windows, std::vector<std::string>{"main"});
            // With no web-view labels listed, an entry is matched by its window label, as the last
            // check of this file shows.
            EXPECT_TRUE(entry.webviews.empty());
            EXPECT_FALSE(entry.scope);
        }
    }
}

TEST(AccessRules, ClassifiesAndGrantsOnlyTheProductHostAndItsWwwForm) {
    struct Case {
        const char* origin;
        bool local;
        int grantedEntry; // 0 none, else the entry number that grants
    };
    // Host case and the default port 443 do not change an origin, but another scheme, another port
    // or a trailing dot does.
    const Case cases[] = {
        {"https://dovrel.com", true, 1},
        {"https://dovrel.com/desktop?x#y", true, 1},
        {"https://DOVREL.com:443", true, 1},
        {"https://www.dovrel.com", false, 3},
        {"https://www.dovrel.com/any/path", false, 3},
        {"shell://localhost", true, 1},
        {"ipc://localhost", true, 1},
        {"http://dovrel.com", false, 0},       // another scheme
        {"https://dovrel.com:8443", false, 0}, // another port
        {"https://dovrel.com.", false, 0},     // a trailing dot
        {"https://app.dovrel.com", false, 0},  // another subdomain
        {"https://evildovrel.com", false, 0},  // a longer host ending in it
        {"https://dovrel.com.evil.com", false, 0},
        {"https://evil.com/dovrel.com", false, 0}, // the host in a path
        {"https://evil.com/?https://dovrel.com", false, 0},
        {"https://www.dovrel.com.evil.com", false, 0},
        {"https://www.dovrel.com:444", false, 0},
        {"wss://dovrel.com", false, 0},
        {"shell://localhost.evil", true, 1}, // every page of the shell's own schemes is local
        {"shellx://localhost", false, 0},
        {"file:///desktop", false, 0},
    };
    for (const Case& c : cases) {
        const CallOrigin origin = originOf(c.origin);
        EXPECT_EQ(origin.kind == CallOrigin::Kind::Local, c.local) << c.origin;
        auto grants = rules()->resolve("plugin:window|title", "main", "main", origin);
        ASSERT_EQ(grants.has_value(), c.grantedEntry != 0) << c.origin;
        // A page is trusted exactly where it is granted something (the camera goes by it).
        EXPECT_EQ(rules()->trusts("main", "main", origin), c.grantedEntry != 0) << c.origin;
        // Trust depends on the labels too: an origin granted in `main` gets none in a window
        // called `other`.
        EXPECT_FALSE(rules()->trusts("other", "other", origin)) << c.origin;
        if (grants) {
            ASSERT_EQ(grants->size(), 1u) << c.origin;
            EXPECT_EQ((*grants)[0], &(*rules()->allowed("plugin:window|title"))[c.grantedEntry - 1])
                << c.origin;
        }
    }
}

TEST(AccessRules, ResolvesOnlyExactCommandsInTheMainWindow) {
    const CallOrigin local = originOf("https://dovrel.com");
    EXPECT_TRUE(rules()->resolve("plugin:notification|notify", "main", "main", local));
    EXPECT_TRUE(rules()->resolve("plugin:tray|new", "main", "main", local));
    // Names are matched whole, with case, and are not percent-decoded. `plugin:window|close` is
    // well formed but belongs to no default set, so it is refused like the malformed ones.
    for (const char* command :
         {"plugin:window|close", "plugin:window|title|extra", "plugin:", "plugin:window",
          "plugin:WINDOW|title", "plugin:window|Title", "greet", "plugin%3Awindow%7Ctitle", ""}) {
        EXPECT_FALSE(rules()->resolve(command, "main", "main", local)) << command;
    }
    // `*` is taken as a plain label here, not as a pattern, and `main2` shows that a matching
    // start is not enough.
    for (const char* label : {"other", "Main", "main2", "", "*"}) {
        EXPECT_FALSE(rules()->resolve("plugin:window|title", label, label, local)) << label;
    }
    // The web-view label alone does not matter: the window pattern decides.
    EXPECT_TRUE(rules()->resolve("plugin:window|title", "main", "other", local));
}

} // namespace
} // namespace dovrel
