// The compiled-in permission sets resolved into the access table, and the matching.
#include "bridge/AccessRules.h"

#include <fnmatch.h>

namespace dovrel {

// The order of sets and commands here becomes the order of the built table's command list. The
// names are views of string literals, so they stay valid for the whole run.
const std::vector<PermissionSet>& defaultPermissionSets() {
    // A function-local static is built once, on the first call, even when several threads arrive
    // together, so the returned reference never dangles.
    static const std::vector<PermissionSet> sets = {
        {"core:path:default",
         {"plugin:path|resolve_directory", "plugin:path|resolve", "plugin:path|normalize",
          "plugin:path|join", "plugin:path|dirname", "plugin:path|extname", "plugin:path|basename",
          "plugin:path|is_absolute"}},
        {"core:event:default",
         {"plugin:event|listen", "plugin:event|unlisten", "plugin:event|emit",
          "plugin:event|emit_to"}},
        {"core:window:default",
         {"plugin:window|get_all_windows",    "plugin:window|scale_factor",
          "plugin:window|inner_position",     "plugin:window|outer_position",
          "plugin:window|inner_size",         "plugin:window|outer_size",
          "plugin:window|is_fullscreen",      "plugin:window|is_minimized",
          "plugin:window|is_maximized",       "plugin:window|is_focused",
          "plugin:window|is_decorated",       "plugin:window|is_resizable",
          "plugin:window|is_maximizable",     "plugin:window|is_minimizable",
          "plugin:window|is_closable",        "plugin:window|is_visible",
          "plugin:window|is_enabled",         "plugin:window|title",
          "plugin:window|current_monitor",    "plugin:window|primary_monitor",
          "plugin:window|monitor_from_point", "plugin:window|available_monitors",
          "plugin:window|cursor_position",    "plugin:window|theme",
          "plugin:window|is_always_on_top",   "plugin:window|activity_name",
          "plugin:window|scene_identifier",   "plugin:window|internal_toggle_maximize"}},
        {"core:webview:default",
         {"plugin:webview|get_all_webviews", "plugin:webview|webview_position",
          "plugin:webview|webview_size", "plugin:webview|internal_toggle_devtools"}},
        {"core:app:default",
         {"plugin:app|version", "plugin:app|name", "plugin:app|shell_version",
          "plugin:app|identifier", "plugin:app|bundle_type", "plugin:app|register_listener",
          "plugin:app|remove_listener", "plugin:app|supports_multiple_windows"}},
        {"core:image:default",
         {"plugin:image|new", "plugin:image|from_bytes", "plugin:image|from_path",
          "plugin:image|rgba", "plugin:image|size"}},
        {"core:resources:default", {"plugin:resources|close"}},
        {"core:menu:default",
         {"plugin:menu|new",
          "plugin:menu|append",
          "plugin:menu|prepend",
          "plugin:menu|insert",
          "plugin:menu|remove",
          "plugin:menu|remove_at",
          "plugin:menu|items",
          "plugin:menu|get",
          "plugin:menu|popup",
          "plugin:menu|create_default",
          "plugin:menu|set_as_app_menu",
          "plugin:menu|set_as_window_menu",
          "plugin:menu|text",
          "plugin:menu|set_text",
          "plugin:menu|is_enabled",
          "plugin:menu|set_enabled",
          "plugin:menu|set_accelerator",
          "plugin:menu|set_as_windows_menu_for_nsapp",
          "plugin:menu|set_as_help_menu_for_nsapp",
          "plugin:menu|is_checked",
          "plugin:menu|set_checked",
          "plugin:menu|set_icon"}},
        {"core:tray:default",
         {"plugin:tray|new", "plugin:tray|get_by_id", "plugin:tray|remove_by_id",
          "plugin:tray|set_icon", "plugin:tray|set_menu", "plugin:tray|set_tooltip",
          "plugin:tray|set_title", "plugin:tray|set_visible", "plugin:tray|set_temp_dir_path",
          "plugin:tray|set_icon_as_template", "plugin:tray|set_icon_with_as_template",
          "plugin:tray|set_show_menu_on_left_click"}},
        {"notification:default",
         {"plugin:notification|is_permission_granted", "plugin:notification|request_permission",
          "plugin:notification|notify", "plugin:notification|register_action_types",
          "plugin:notification|register_listener", "plugin:notification|remove_listener",
          "plugin:notification|cancel", "plugin:notification|get_pending",
          "plugin:notification|remove_active", "plugin:notification|get_active",
          "plugin:notification|check_permissions", "plugin:notification|show",
          "plugin:notification|batch", "plugin:notification|list_channels",
          "plugin:notification|delete_channel", "plugin:notification|create_channel",
          "plugin:notification|permission_state"}},
    };
    return sets;
}

Result<std::shared_ptr<const AccessRules>>
AccessRules::forWebHost(std::string_view webHost, const std::vector<std::string>& extraCommands) {
    std::vector<OriginRule> origins = {OriginRule{OriginRule::Kind::Local, {}, nullptr}};
    for (const std::string& text :
         {"https://" + std::string(webHost) + "/*", "https://www." + std::string(webHost) + "/*"}) {
        auto pattern = compileRemoteUrlPattern(text);
        if (!pattern) {
            return fail("remote access pattern \"" + text + "\": " + pattern.error().description);
        }
        // The compiled pattern sits behind a shared pointer because the entries are copied for
        // each command; the copies then share one pattern.
        origins.push_back(OriginRule{OriginRule::Kind::Remote, text,
                                     std::make_shared<const UrlPattern>(std::move(*pattern))});
    }
    std::vector<ResolvedCommand> entries;
    for (const OriginRule& origin : origins) {
        // The web view list stays empty and so matches nothing: in this table the window label
        // "main" alone decides.
        entries.push_back(ResolvedCommand{origin, {"main"}, {}, std::nullopt});
    }
    auto rules = std::make_shared<AccessRules>();
    // emplace keeps the first entry for a command, and only a real insertion reaches order_. A
    // command named twice is therefore listed once, at its first place.
    auto grant = [&](std::string_view command) {
        if (rules->table_.lock()->allowed.emplace(std::string(command), entries).second) {
            rules->order_.emplace_back(command);
        }
    };
    for (const PermissionSet& set : defaultPermissionSets()) {
        for (std::string_view command : set.commands) {
            grant(command);
        }
    }
    // Extra commands get the same entries as the defaults, so they too are limited to the window
    // "main" and the three origins.
    for (const std::string& command : extraCommands) {
        grant(command);
    }
    // Callers receive a pointer to const, so the table cannot be changed through it after this
    // point.
    return std::shared_ptr<const AccessRules>(std::move(rules));
}

// Gives null for a command that was never granted. The pointer leads into the table, so it must
// not outlive this object.
const std::vector<ResolvedCommand>* AccessRules::allowed(std::string_view command) const {
    // Entries are never changed once the table is built, so they may be read after the lock.
    auto table = table_.lock();
    // The map is keyed by std::string with the default hash, so the view has to be copied into a
    // string for the lookup.
    auto it = table->allowed.find(std::string(command));
    return it == table->allowed.end() ? nullptr : &it->second;
}

namespace {

// A local rule looks only at the kind of the caller, not at its URL. A remote rule without a
// compiled pattern matches nothing.
bool originMatches(const OriginRule& rule, const CallOrigin& origin) {
    if (rule.kind == OriginRule::Kind::Local) {
        return origin.kind == CallOrigin::Kind::Local;
    }
    return origin.kind == CallOrigin::Kind::Remote && rule.pattern &&
           rule.pattern->test(origin.url);
}

// An empty list matches no label. The label is copied because fnmatch needs null-terminated text,
// which a view does not promise.
bool anyGlobMatches(const std::vector<std::string>& globs, std::string_view label) {
    const std::string text(label);
    for (const std::string& glob : globs) {
        // A glob without wildcards or escapes matches only itself; most name one label.
        if (glob.find_first_of("*?[\\") == std::string::npos) {
            if (glob == label) {
                return true;
            }
            continue;
        }
        // With no flags set, a wildcard also matches slashes and a leading dot: "main*" accepts
        // "main/2" as well as "main".
        if (fnmatch(glob.c_str(), text.c_str(), 0) == 0) {
            return true;
        }
    }
    return false;
}

} // namespace

// Denials are checked first, then the allowed entries are filtered by origin and label. The
// pointers returned lead into the table and are valid only while this object lives.
std::optional<std::vector<const ResolvedCommand*>>
AccessRules::resolve(std::string_view command, std::string_view window, std::string_view webview,
                     const CallOrigin& origin) const {
    auto table = table_.lock();
    const std::string key(command);
    if (auto denied = table->denied.find(key); denied != table->denied.end()) {
        // A denial is decided by origin alone; the entry's window and web view lists are not read
        // here.
        for (const ResolvedCommand& entry : denied->second) {
            if (originMatches(entry.origin, origin)) {
                return std::nullopt;
            }
        }
    }
    auto it = table->allowed.find(key);
    if (it == table->allowed.end()) {
        return std::nullopt;
    }
    std::vector<const ResolvedCommand*> grants;
    for (const ResolvedCommand& entry : it->second) {
        // The origin must match, but either label is enough. With an entry for window "main" and
        // no web views, a web view "side" in window "main" passes, while window "other" does not.
        if (originMatches(entry.origin, origin) &&
            (anyGlobMatches(entry.webviews, webview) || anyGlobMatches(entry.windows, window))) {
            grants.push_back(&entry);
        }
    }
    // No match is reported as nothing, just like an unknown command, so a caller that gets a list
    // can rely on at least one entry.
    if (grants.empty()) {
        return std::nullopt;
    }
    return grants;
}

// Uses the same origin and label test as resolve, but over the allowed entries of all commands,
// stopping at the first hit. A page that matches nothing costs a walk through the whole table,
// with the lock held.
bool AccessRules::trusts(std::string_view window, std::string_view webview,
                         const CallOrigin& origin) const {
    auto table = table_.lock();
    for (const auto& [command, entries] : table->allowed) {
        for (const ResolvedCommand& entry : entries) {
            if (originMatches(entry.origin, origin) && (anyGlobMatches(entry.webviews, webview) ||
                                                        anyGlobMatches(entry.windows, window))) {
                return true;
            }
        }
    }
    return false;
}

// base_ may be copied from shellUrl_, so shellUrl_ must stay declared first: members are
// initialised in declaration order. Without a base URL both hold the same address.
OriginClassifier::OriginClassifier(std::optional<Url> baseUrl)
    : shellUrl_(Url::parse("shell://localhost").value()),
      base_(baseUrl ? std::move(*baseUrl) : shellUrl_) {}

bool OriginClassifier::isLocal(const Url& origin) const {
    return sameSchemeAndHost(origin, shellUrl_) || sameSchemeHostAndPort(origin, base_) ||
           origin.scheme() == "ipc" || origin.scheme() == "shell";
}

CallOrigin OriginClassifier::classify(const Url& origin) const {
    return CallOrigin{isLocal(origin) ? CallOrigin::Kind::Local : CallOrigin::Kind::Remote, origin};
}

} // namespace dovrel
