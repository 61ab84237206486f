// Thread: any. Ids of menus and menu items: those created without an id of their own take the
// next value of one process-wide counter, written in decimal; it starts at 0 and only grows.
#pragma once

#include <string>
#include <string_view>

namespace dovrel::menu {

// The fixed ids of the default menu's Window and Help submenus.
inline constexpr std::string_view kWindowMenuId = "__shell_window_menu__";
inline constexpr std::string_view kHelpMenuId = "__shell_help_menu__";

std::string nextId();

} // namespace dovrel::menu
