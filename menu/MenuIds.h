// Thread: any. The fixed ids of menus the shell makes itself (ids made without one of their own
// come from the application's MenuNodes).
#pragma once

#include <string>
#include <string_view>

namespace dovrel::menu {

// The fixed ids of the default menu's Window and Help submenus.
inline constexpr std::string_view kWindowMenuId = "__shell_window_menu__";
inline constexpr std::string_view kHelpMenuId = "__shell_help_menu__";

} // namespace dovrel::menu
