// App commands. All synchronous.
#include "commands/app/AppPlugin.h"

#include "bridge/PluginDependencies.h"

namespace dovrel {
namespace {

// 27 bytes that a packaging step replaces with one of the texts below. Read through volatile,
// so the compiler cannot fold the comparison away.
volatile const char kMarker[28] = "__DOVREL_BUNDLE_TYPE_MARK__";

// Each text is exactly 27 characters, the length of the unmodified marker, so replacing the marker
// in the binary shifts nothing after it. That is why the third text is cut to APPIMG.
constexpr std::pair<std::string_view, std::string_view> kBundleTypes[] = {
    {"__DOVREL_BUNDLE_TYPE_DEB___", "deb"},      {"__DOVREL_BUNDLE_TYPE_RPM___", "rpm"},
    {"__DOVREL_BUNDLE_TYPE_APPIMG", "appimage"}, {"__DOVREL_BUNDLE_TYPE_MSI___", "msi"},
    {"__DOVREL_BUNDLE_TYPE_NSIS__", "nsis"},
};
static_assert(sizeof(kMarker) == 28);

} // namespace

// Copies byte by byte, because a volatile array cannot be handed to a string constructor. The
// terminator is left out, so the result can equal a 27-character table text.
std::string bundleTypeMarker() {
    std::string copy(27, '\0');
    for (std::size_t i = 0; i < copy.size(); ++i) {
        copy[i] = kMarker[i];
    }
    return copy;
}

// Compares the whole text, so the unmodified marker matches no row and gives "app". The returned
// view points at a literal and stays valid.
std::string_view bundleTypeFor(std::string_view marker) {
    for (const auto& [text, type] : kBundleTypes) {
        if (marker == text) {
            return type;
        }
    }
    return "app";
}

// Every answer is computed here once and captured by value, so the handlers keep no reference to
// `dependencies`.
Plugin makeAppPlugin(const PluginDependencies& dependencies) {
    const AppIdentity identity = dependencies.identity;
    auto constant = [](nlohmann::json value) {
        return answering([value = std::move(value)](const CommandCall&) -> Result<nlohmann::json> {
            return value;
        });
    };
    return Plugin{
        .name = "app",
        .commands = {
            {"version", Runs::OnUiThread, constant(identity.version)},
            {"name", Runs::OnUiThread, constant(identity.name)},
            {"shell_version", Runs::OnUiThread, constant(kShellVersion)},
            {"identifier", Runs::OnUiThread, constant(identity.identifier)},
            {"bundle_type", Runs::OnUiThread, constant(bundleTypeFor(bundleTypeMarker()))},
            {"supports_multiple_windows", Runs::OnUiThread, constant(true)},
        }};
}

} // namespace dovrel
