// Thread: any. The build a web process extension belongs to: the program hands its own id to the
// extension it loads, and an extension of another build refuses to start.
#pragma once

#include <string_view>

namespace dovrel {

extern const std::string_view kWebExtensionBuildId;

// The folder, relative to the program's own folder, from which the engine loads the extension:
// the same in the build tree (programs in bin/) and when installed.
inline constexpr std::string_view kWebExtensionFolder = "../lib/dovrel/web-extensions";
inline constexpr std::string_view kWebExtensionFile = "libdovrel-web-extension.so";

} // namespace dovrel
