// The UI-thread check and GError's text.
#include "platform/gtk/GtkSupport.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <thread>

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
    std::fprintf(stderr, "dovrel: %s (%s:%u) was called off the UI thread\n", where.function_name(),
                 where.file_name(), unsigned(where.line()));
    std::abort();
}

std::string errorText(const GError* error, const char* fallback) {
    return error != nullptr && error->message != nullptr ? error->message : fallback;
}

} // namespace dovrel::gtk
