// Turning the engine's sandbox on, after one start of its launcher with the namespaces the engine
// asks for and a look for the bus proxy it starts beside each page's process. When either cannot
// start, the engine ends the whole program at the first page with its own fatal error. So the
// check comes first, and its failure is a start-up error that names the cause.
#include "platform/gtk/GtkSandbox.h"

#include "base/ErrorLine.h"
#include "platform/gtk/GtkSupport.h"

#include <cstdlib>
#include <optional>
#include <string>
#include <webkit2/webkit2.h>

namespace dovrel {
namespace {

// The first line of `text`, without its line break.
std::string firstLine(const char* text) {
    const std::string all = text != nullptr ? text : "";
    return all.substr(0, all.find('\n'));
}

// Why the launcher could not start a sandbox like a page's, or nothing when it could. One short
// run (a few milliseconds): `true` in the namespaces the engine unshares for a page's process.
std::optional<std::string> launcherProblem() {
    const std::string launcher(kSandboxLauncher);
    const char* argv[] = {launcher.c_str(), "--ro-bind",         "/",    "/",
                          "--unshare-all",  "--die-with-parent", "true", nullptr};
    gchar* rawErr = nullptr;
    gint status = 0;
    GError* rawError = nullptr;
    const bool ran =
        g_spawn_sync(nullptr, const_cast<gchar**>(argv), nullptr, G_SPAWN_STDOUT_TO_DEV_NULL,
                     nullptr, nullptr, nullptr, &rawErr, &status, &rawError);
    const gtk::OwnedString err(rawErr);
    gtk::OwnedError error(rawError);
    if (!ran) {
        return gtk::errorText(error.get());
    }
    GError* rawExit = nullptr;
    if (g_spawn_check_wait_status(status, &rawExit)) {
        return std::nullopt;
    }
    const gtk::OwnedError exit(rawExit);
    const std::string said = firstLine(err.get());
    return said.empty() ? launcher + ": " + gtk::errorText(exit.get()) : said;
}

} // namespace

Result<void> confineWebProcesses(WebKitWebContext* context) {
    // With the engine's switch set the engine starts pages unconfined whatever the program asks,
    // and inside Flatpak it confines them through Flatpak's own sandbox: no launcher of ours runs.
    const bool switchedOff = std::getenv(std::string(kSandboxOffVariable).c_str()) != nullptr;
    if (switchedOff) {
        writeErrorLine(kSandboxOffLine);
    }
    const bool launcherRuns = !switchedOff && !g_file_test("/.flatpak-info", G_FILE_TEST_EXISTS);
    if (launcherRuns) {
        std::optional<std::string> problem = launcherProblem();
        const std::string proxy(kSandboxBusProxy);
        if (!problem && !g_file_test(proxy.c_str(), G_FILE_TEST_IS_EXECUTABLE)) {
            problem = proxy + " is missing or cannot run";
        }
        if (problem) {
            return fail("the page's process could not start: the engine's sandbox cannot start (" +
                        *problem + "); it needs bubblewrap (" + std::string(kSandboxLauncher) +
                        "), xdg-dbus-proxy (" + proxy + ") and user namespaces, or " +
                        std::string(kSandboxOffVariable) + "=1 runs pages without it");
        }
    }
    webkit_web_context_set_sandbox_enabled(context, TRUE);
    return {};
}

} // namespace dovrel
