// Thread: UI. The `app` plugin: the application's name, version, identifier and packaging kind.
#pragma once

#include "bridge/Plugin.h"

#include <string>
#include <string_view>

namespace dovrel {

inline constexpr std::string_view kShellVersion = "2.12.4";

// The packaging kind for a marker text: "deb", "rpm", "appimage", "msi", "nsis", else "app".
std::string_view bundleTypeFor(std::string_view marker);
// The marker this binary carries (a packaging step may overwrite it in the file).
std::string bundleTypeMarker();

Plugin makeAppPlugin(const PluginDependencies& dependencies);

} // namespace dovrel
