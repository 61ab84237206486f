// The access table the program must grant, written once for the tests that check it: each
// default permission set's name, then its commands in the set's order (the plugin is the set's
// middle word).
#pragma once

#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace dovrel::test {

// Holds the expected grants as compact text and expands them into the full command names that
// tests compare with the program's own table. goldenAccessTable() splits each row into words and
// puts the plugin in front, and goldenCommands() flattens that result. Order carries through both
// steps, so a test can compare whole vectors. In a row written over several literals, the pieces
// that continue end in a space, since the compiler joins them and two commands would otherwise
// fuse into one word.
inline constexpr std::pair<std::string_view, std::string_view> kGoldenAccessTable[] = {
    {"core:path:default",
     "resolve_directory resolve normalize join dirname extname basename is_absolute"},
    {"core:event:default", "listen unlisten emit emit_to"},
    {"core:window:default",
     "get_all_windows scale_factor inner_position outer_position inner_size outer_size "
     "is_fullscreen is_minimized is_maximized is_focused is_decorated is_resizable "
     "is_maximizable is_minimizable is_closable is_visible is_enabled title current_monitor "
     "primary_monitor monitor_from_point available_monitors cursor_position theme "
     "is_always_on_top activity_name scene_identifier internal_toggle_maximize"},
    {"core:webview:default",
     "get_all_webviews webview_position webview_size internal_toggle_devtools"},
    {"core:app:default",
     "version name shell_version identifier bundle_type register_listener remove_listener "
     "supports_multiple_windows"},
    {"core:image:default", "new from_bytes from_path rgba size"},
    {"core:resources:default", "close"},
    {"core:menu:default",
     "new append prepend insert remove remove_at items get popup create_default set_as_app_menu "
     "set_as_window_menu text set_text is_enabled set_enabled set_accelerator "
     "set_as_windows_menu_for_nsapp set_as_help_menu_for_nsapp is_checked set_checked set_icon"},
    {"core:tray:default",
     "new get_by_id remove_by_id set_icon set_menu set_tooltip set_title set_visible "
     "set_temp_dir_path set_icon_as_template set_icon_with_as_template "
     "set_show_menu_on_left_click"},
    {"notification:default",
     "is_permission_granted request_permission notify register_action_types register_listener "
     "remove_listener cancel get_pending remove_active get_active check_permissions show batch "
     "list_channels delete_channel create_channel permission_state"},
};

// Each set's name and its commands' full names ("plugin:path|join"), in order.
inline std::vector<std::pair<std::string, std::vector<std::string>>> goldenAccessTable() {
    std::vector<std::pair<std::string, std::vector<std::string>>> out;
    for (const auto& [set, commands] : kGoldenAccessTable) {
        // For "core:path:default" the last colon is at index 9, so 9 - 5 = 4 characters from index
        // 5 give "path". A name without the core prefix has its plugin first:
        // "notification:default" gives "notification".
        const std::string plugin = set.starts_with("core:")
                                       ? std::string(set.substr(5, set.rfind(':') - 5))
                                       : std::string(set.substr(0, set.find(':')));
        std::vector<std::string> names;
        // Extraction with >> skips whitespace, so the loop yields no empty words and stops at the
        // end of the text.
        std::istringstream words{std::string(commands)};
        for (std::string word; words >> word;) {
            names.push_back("plugin:" + plugin + "|" + word);
        }
        out.emplace_back(std::string(set), std::move(names));
    }
    return out;
}

// Every granted command, set after set.
inline std::vector<std::string> goldenCommands() {
    std::vector<std::string> out;
    // The loop keeps the returned temporary alive until it ends, so the references into it stay
    // valid while the names are copied.
    for (auto& [set, commands] : goldenAccessTable()) {
        out.insert(out.end(), commands.begin(), commands.end());
    }
    return out;
}

} // namespace dovrel::test
