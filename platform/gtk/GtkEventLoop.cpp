// The GTK main loop.
#include "platform/gtk/GtkEventLoop.h"

#include "platform/gtk/GtkSupport.h"

#include <cstdlib>
#include <gtk/gtk.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace dovrel {

struct GtkEventLoop::PostedTask {
    GtkEventLoop* loop;
    std::function<void()> work;
};

int GtkEventLoop::runPostedTask(void* data) {
    auto* task = static_cast<PostedTask*>(data);
    task->work();
    return G_SOURCE_REMOVE;
}

void GtkEventLoop::deletePostedTask(void* data) {
    auto* task = static_cast<PostedTask*>(data);
    task->loop->posted_.lock()->pending.erase(task);
    delete task;
}

void GtkEventLoop::closePosting() {
    std::set<PostedTask*> pending;
    {
        auto posted = posted_.lock();
        posted->closed = true;
        pending = posted->pending;
    }
    // Removing a source deletes its task (deletePostedTask), which takes the lock itself.
    for (PostedTask* task : pending) {
        g_idle_remove_by_data(task);
    }
}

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

GtkEventLoop::~GtkEventLoop() {
    closePosting();
}

void GtkEventLoop::post(std::function<void()> work) {
    auto* task = new PostedTask{this, std::move(work)};
    {
        auto posted = posted_.lock();
        if (!posted->closed) {
            posted->pending.insert(task);
            // g_idle_add_full is thread-safe and always queues, even on the UI thread.
            g_idle_add_full(G_PRIORITY_DEFAULT, runPostedTask, task, deletePostedTask);
            return;
        }
    }
    delete task; // the loop has ended: dropped without running (outside the lock)
}

int GtkEventLoop::run(EventLoopHandler& handler) {
    gtk::requireUiThread();
    posted_.lock()->closed = false;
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
    closePosting();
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
