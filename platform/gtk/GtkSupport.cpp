// The UI-thread check, GError's text, and what the display can tell.
#include "platform/gtk/GtkSupport.h"

#include "base/ErrorLine.h"

#include <atomic>
#include <cstdlib>
#include <thread>
#ifdef GDK_WINDOWING_WAYLAND
#include <gdk/gdkwayland.h>
#endif

namespace dovrel::gtk {
namespace {

std::atomic<std::thread::id> uiThread{};

} // namespace

void setUiThread() {
    uiThread.store(std::this_thread::get_id());
}

void requireUiThread(std::source_location where) {
    const std::thread::id ui = uiThread.load();
    if (ui == std::thread::id{} || ui == std::this_thread::get_id()) {
        return; // before the loop starts, the thread that builds the platform is the UI thread
    }
    writeErrorLine(std::string(where.function_name()) + " (" + where.file_name() + ":" +
                   std::to_string(where.line()) + ") was called off the UI thread");
    std::abort();
}

std::string errorText(const GError* error, const char* fallback) {
    return error != nullptr && error->message != nullptr ? error->message : fallback;
}

bool knowsScreenPositions(GdkDisplay* display) {
#ifdef GDK_WINDOWING_WAYLAND
    if (display != nullptr && GDK_IS_WAYLAND_DISPLAY(display)) {
        return false;
    }
#endif
    return display != nullptr;
}

bool hasSeat(GdkDisplay* display) {
    return display != nullptr && gdk_display_get_default_seat(display) != nullptr;
}

} // namespace dovrel::gtk
