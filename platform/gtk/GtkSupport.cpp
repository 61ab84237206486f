// The UI-thread check, GError's text, and what the display can tell.
#include "platform/gtk/GtkSupport.h"

#include "base/ErrorLine.h"

#include <atomic>
#include <cstdlib>
#include <malloc.h>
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

// Gives the heap's free memory back to the system a little after refused page input: each refused
// body or call was copied into the heap (by the engine, or while it was collected), and glibc
// keeps large freed blocks once its mmap threshold has grown, so a burst of refusals would leave
// the process as large as its peak. One trim follows each burst, at most a few a second, so a page
// that keeps sending cannot make the shell spend its time trimming. The heap is the process's, so
// is the one pending trim. UI thread.
void trimHeapSoon() {
    static bool pending = false;
    if (pending) {
        return;
    }
    pending = true;
    g_timeout_add(
        250,
        [](gpointer) -> gboolean {
            pending = false;
            malloc_trim(0);
            return G_SOURCE_REMOVE;
        },
        nullptr);
}

Owned<GdkPixbuf> pixbufOf(const RgbaImageView& image) {
    if (image.width == 0 || image.height == 0 ||
        image.rgba.size() != std::size_t{image.width} * image.height * 4) {
        return nullptr;
    }
    const OwnedBytes bytes(g_bytes_new(image.rgba.data(), image.rgba.size()));
    return adopt(gdk_pixbuf_new_from_bytes(bytes.get(), GDK_COLORSPACE_RGB, TRUE, 8,
                                           int(image.width), int(image.height),
                                           int(image.width) * 4));
}

} // namespace dovrel::gtk
