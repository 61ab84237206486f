// The GTK main loop.
#include "platform/gtk/GtkEventLoop.h"

#include "platform/gtk/GtkSupport.h"

#include <cstdlib>
#include <gtk/gtk.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace dovrel {
namespace {

gboolean runPostedTask(gpointer data) {
    (*static_cast<std::function<void()>*>(data))();
    return G_SOURCE_REMOVE;
}

void deletePostedTask(gpointer data) {
    delete static_cast<std::function<void()>*>(data);
}

} // namespace

bool GtkEventLoop::onMainThread() const {
    return static_cast<pid_t>(syscall(SYS_gettid)) == getpid();
}

Result<void> GtkEventLoop::initialise() {
    if (!gtk_init_check(nullptr, nullptr)) {
        const char* display = std::getenv("DISPLAY");
        return fail(std::string("failed to initialize GTK: cannot open display") +
                    (display != nullptr && *display != '\0' ? std::string(" ") + display : ""));
    }
    uiThread_ = std::this_thread::get_id();
    gtk::setUiThread();
    return {};
}

bool GtkEventLoop::isUiThread() const {
    return uiThread_ && *uiThread_ == std::this_thread::get_id();
}

void GtkEventLoop::post(std::function<void()> task) {
    // g_idle_add_full is thread-safe and always queues, even when called on the UI thread.
    g_idle_add_full(G_PRIORITY_DEFAULT, runPostedTask, new std::function<void()>(std::move(task)),
                    deletePostedTask);
}

int GtkEventLoop::run(EventLoopHandler& handler) {
    gtk::requireUiThread();
    handler_ = &handler;
    // "Launched" once the loop actually runs.
    post([this] {
        if (handler_ != nullptr && !quitCode_) {
            handler_->onLaunched();
        }
    });
    if (!quitCode_) {
        running_ = true;
        gtk_main();
        running_ = false;
    }
    handler_ = nullptr;
    return quitCode_.value_or(0);
}

void GtkEventLoop::quit(int exitCode) {
    gtk::requireUiThread();
    if (quitCode_) {
        return;
    }
    quitCode_ = exitCode;
    if (running_) {
        gtk_main_quit();
    }
}

void GtkEventLoop::requestQuit() {
    gtk::requireUiThread();
    if (handler_ != nullptr) {
        handler_->onQuitRequested();
    }
}

} // namespace dovrel
