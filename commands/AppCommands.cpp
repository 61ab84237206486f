// App commands. All synchronous.
#include "commands/AppCommands.h"

#include "app/AppContext.h"

namespace dovrel {
namespace {

// 27 bytes that a packaging step replaces with one of the texts below. Read through volatile,
// so the compiler cannot fold the comparison away.
volatile const char kMarker[28] = "__DOVREL_BUNDLE_TYPE_MARK__";

// Each text is 27 characters long, the same as the marker, so it can be written over the marker
// without moving other bytes.
constexpr std::pair<std::string_view, std::string_view> kBundleTypes[] = {
    {"__DOVREL_BUNDLE_TYPE_DEB___", "deb"},      {"__DOVREL_BUNDLE_TYPE_RPM___", "rpm"},
    {"__DOVREL_BUNDLE_TYPE_APPIMG", "appimage"}, {"__DOVREL_BUNDLE_TYPE_MSI___", "msi"},
    {"__DOVREL_BUNDLE_TYPE_NSIS__", "nsis"},
};
// 27 characters and the terminating null; the copy loop below relies on this length.
static_assert(sizeof(kMarker) == 28);

} // namespace

std::string bundleTypeMarker() {
    std::string copy(27, '\0');
    for (std::size_t i = 0; i < copy.size(); ++i) {
        // Copied one element at a time, because a pointer to volatile characters does not convert
        // to the plain pointer that std::string takes.
        copy[i] = kMarker[i];
    }
    return copy;
}

// The whole text must match. The marker as built is not in the table, so a binary that was not
// patched reports "app". The returned views point at string literals and stay valid for the life
// of the program.
std::string_view bundleTypeFor(std::string_view marker) {
    for (const auto& [text, type] : kBundleTypes) {
        if (marker == text) {
            return type;
        }
    }
    return "app";
}

// The handler keeps a reference to `context`, which must therefore outlive the service and its
// copies.
Service makeAppService(const AppContext& context) {
    return Service{
        .name = "app",
        .handle =
            [&context](CommandCall& call) {
                const std::string& c = call.command;
                nlohmann::json result;
                if (c == "version") {
                    // A version text in the settings wins over the package version; `name` below
                    // follows the same rule with the display name.
                    result = context.settings().versionText.value_or(
                        context.packageIdentity().version.toString());
                } else if (c == "name") {
                    result =
                        context.settings().displayName.value_or(context.packageIdentity().name);
                } else if (c == "shell_version") {
                    result = kShellVersion;
                } else if (c == "identifier") {
                    result = context.settings().bundleIdentifier;
                } else if (c == "bundle_type") {
                    result = bundleTypeFor(bundleTypeMarker());
                } else if (c == "supports_multiple_windows") {
                    result = true;
                } else {
                    // Leaves before `respond`, so an unknown command is still unanswered when the
                    // caller sees false.
                    return false;
                }
                call.respond(std::move(result));
                return true;
            },
    };
}

} // namespace dovrel
