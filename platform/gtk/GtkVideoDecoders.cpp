// The video-decoder check: the probe (video-probe/) runs as a process of its own, and its exit
// status comes back to the UI thread.
#include "platform/gtk/GtkVideoDecoders.h"

#include "base/ErrorLine.h"
#include "platform/gtk/GLibOwners.h"

#include <filesystem>
#include <gio/gio.h>
#include <string>

namespace dovrel {
namespace {

// Where the probe is: lib/dovrel/ beside the program's folder, as installed and in the build tree.
constexpr std::string_view kProbe = "../lib/dovrel/dovrel-video-probe";

void onProbeEnded(GObject* source, GAsyncResult* result, gpointer) {
    auto* probe = G_SUBPROCESS(source);
    if (!g_subprocess_wait_finish(probe, result, nullptr)) {
        return;
    }
    if (g_subprocess_get_if_exited(probe) && g_subprocess_get_exit_status(probe) == 1) {
        writeErrorLine(std::string(kNoH264DecoderLine));
    }
}

void startProbe() {
    std::error_code error;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) {
        return;
    }
    const std::string probe = (program.parent_path() / kProbe).lexically_normal().string();
    if (!std::filesystem::is_regular_file(probe, error)) {
        return;
    }
    const char* argv[] = {probe.c_str(), nullptr};
    const gtk::Owned<GSubprocess> started(g_subprocess_newv(
        argv,
        GSubprocessFlags(G_SUBPROCESS_FLAGS_STDOUT_SILENCE | G_SUBPROCESS_FLAGS_STDERR_SILENCE),
        nullptr));
    if (started == nullptr) {
        return;
    }
    // The wait holds the process object until the probe ends.
    g_subprocess_wait_async(started.get(), nullptr, onProbeEnded, nullptr);
}

} // namespace

void checkVideoDecodersSoon() {
    g_idle_add_full(
        G_PRIORITY_LOW,
        [](gpointer) -> gboolean {
            startProbe();
            return G_SOURCE_REMOVE;
        },
        nullptr, nullptr);
}

} // namespace dovrel
