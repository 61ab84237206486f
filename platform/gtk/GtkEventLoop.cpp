// The GTK main loop.
#include "platform/gtk/GtkEventLoop.h"

#include "platform/gtk/GtkSupport.h"

#include <cstdlib>
#include <gtk/gtk.h>
#include <string>
#include <sys/syscall.h>
#include <unistd.h>
#include <utility>

// The application on the session bus. GApplication passes no launcher token from a second
// launch to the running one by itself: the second adds its own to the activation's platform
// data, and the running one keeps it for the activation that follows. GDK takes the tokens out
// of the environment when it starts, so the loop reads them before (launchTokens_) and hands
// them to the application object as data under the platform data's keys.
struct DovrelApplication {
    GApplication parent;
};
struct DovrelApplicationClass {
    GApplicationClass parent;
};

namespace {

constexpr const char* kTokenKey = "dovrel-activation-token";
// How long giving up the instance name may wait for the bus.
constexpr int kReleaseTimeoutMs = 5000;

// The platform data keys for the two kinds of token, and the variables a launcher sets them in.
constexpr std::pair<const char*, const char*> kTokens[] = {
    {"activation-token", "XDG_ACTIVATION_TOKEN"}, // Wayland
    {"desktop-startup-id", "DESKTOP_STARTUP_ID"}, // X11
};

} // namespace

G_DEFINE_TYPE(DovrelApplication, dovrel_application, G_TYPE_APPLICATION)

static void dovrelApplicationAddPlatformData(GApplication* application, GVariantBuilder* builder) {
    G_APPLICATION_CLASS(dovrel_application_parent_class)->add_platform_data(application, builder);
    for (const auto& [key, variable] : kTokens) {
        const auto* token = static_cast<const char*>(g_object_get_data(G_OBJECT(application), key));
        if (token != nullptr && *token != '\0' && g_utf8_validate(token, -1, nullptr)) {
            g_variant_builder_add(builder, "{sv}", key, g_variant_new_string(token));
        }
    }
}

static void dovrelApplicationBeforeEmit(GApplication* application, GVariant* platformData) {
    G_APPLICATION_CLASS(dovrel_application_parent_class)->before_emit(application, platformData);
    const char* token = nullptr;
    for (const auto& [key, variable] : kTokens) {
        if (token == nullptr) {
            g_variant_lookup(platformData, key, "&s", &token);
        }
    }
    g_object_set_data_full(G_OBJECT(application), kTokenKey, g_strdup(token), g_free);
}

static void dovrel_application_init(DovrelApplication*) {}

static void dovrel_application_class_init(DovrelApplicationClass* klass) {
    auto* application = G_APPLICATION_CLASS(klass);
    application->add_platform_data = dovrelApplicationAddPlatformData;
    application->before_emit = dovrelApplicationBeforeEmit;
}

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

namespace {

// GTK 3 names the application's root accessible, which screen readers announce, by the program's
// name (g_get_prgname), and that is the application id here: the window's class and the Wayland
// app id are made from it, so it cannot change. The root's class is GTK's own toplevel
// accessible, used for nothing else: its name comes from the application's name instead.
void nameTheApplicationForScreenReaders() {
    AtkObject* root = atk_get_root();
    if (root == nullptr) {
        return;
    }
    ATK_OBJECT_GET_CLASS(root)->get_name = [](AtkObject*) -> const gchar* {
        return g_get_application_name();
    };
}

} // namespace

Result<void> GtkEventLoop::initialise(std::string_view applicationId,
                                      std::string_view applicationName) {
    // The window class (WM_CLASS name and class): GDK would otherwise derive them from the
    // program's file name and capitalise the class, which the desktop entry's StartupWMClass
    // would not match. The name is read when GDK starts; the class is set after, since starting
    // sets its own.
    const std::string id(applicationId);
    for (const auto& [key, variable] : kTokens) {
        if (const char* token = std::getenv(variable)) {
            launchTokens_.emplace_back(key, token);
        }
    }
    g_set_prgname(id.c_str());
    if (!gtk_init_check(nullptr, nullptr)) {
        const char* display = std::getenv("DISPLAY");
        return fail(std::string("failed to initialize GTK: cannot open display") +
                    (display != nullptr && *display != '\0' ? std::string(" ") + display : ""));
    }
    gdk_set_program_class(id.c_str());
    // The name screen readers announce for the application. (On X11 GDK also titles its hidden,
    // never mapped client-leader window with it, as in every GTK application that names itself.)
    g_set_application_name(std::string(applicationName).c_str());
    nameTheApplicationForScreenReaders();
    uiThread_ = std::this_thread::get_id();
    gtk::setUiThread();
    appearance_ = std::make_unique<GtkAppearance>();
    return {};
}

Result<LaunchRole> GtkEventLoop::claimSingleInstance(std::string_view instanceName) {
    gtk::requireUiThread();
    const std::string name(instanceName);
    if (!g_application_id_is_valid(name.c_str())) {
        return fail("\"" + name + "\" is not a valid application id");
    }
    // Without a session bus every launch runs on its own, as it would without this step.
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    if (bus == nullptr) {
        return LaunchRole::Only;
    }
    g_object_unref(bus);
    auto* application =
        G_APPLICATION(g_object_new(dovrel_application_get_type(), "application-id", name.c_str(),
                                   "flags", G_APPLICATION_DEFAULT_FLAGS, nullptr));
    g_signal_connect(application, "activate", G_CALLBACK(onActivate), this);
    GError* error = nullptr;
    if (!g_application_register(application, nullptr, &error)) {
        std::string why = error != nullptr ? error->message : "unknown error";
        g_clear_error(&error);
        g_object_unref(application);
        return fail("cannot register \"" + name + "\" on the session bus: " + why);
    }
    if (!g_application_get_is_remote(application)) {
        // This launch owns the name: later launches reach onActivate through the bus.
        application_ = application;
        return LaunchRole::Only;
    }
    // Another launch owns it: ask it to come forward, with the launcher's token, and make sure
    // the request has left before this process ends. When it cannot leave, the bus is gone and
    // this launch runs on its own.
    for (const auto& [key, token] : launchTokens_) {
        g_object_set_data_full(G_OBJECT(application), key.c_str(), g_strdup(token.c_str()), g_free);
    }
    g_application_activate(application);
    GDBusConnection* connection = g_application_get_dbus_connection(application);
    const bool sent =
        connection != nullptr && g_dbus_connection_flush_sync(connection, nullptr, &error);
    std::string why = error != nullptr ? error->message : "no connection";
    g_clear_error(&error);
    g_object_unref(application);
    if (!sent) {
        return fail("cannot reach the running instance of \"" + name + "\": " + why);
    }
    // The launcher that started this launch waits for a window that will not come: tell it
    // this launch is done.
    gdk_notify_startup_complete();
    return LaunchRole::HandedOver;
}

Result<void> GtkEventLoop::releaseSingleInstance() {
    gtk::requireUiThread();
    if (application_ == nullptr) {
        return {};
    }
    // The bus answers ReleaseName once the name is free: a claim made after this returns finds
    // no owner (GApplication has no call of its own for it; letting it go unexports its objects).
    GApplication* application = std::exchange(application_, nullptr);
    const std::string name = g_application_get_application_id(application);
    GDBusConnection* connection = g_application_get_dbus_connection(application);
    GError* error = nullptr;
    GVariant* reply = connection == nullptr
                          ? nullptr
                          : g_dbus_connection_call_sync(
                                connection, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                "org.freedesktop.DBus", "ReleaseName",
                                g_variant_new("(s)", name.c_str()), G_VARIANT_TYPE("(u)"),
                                G_DBUS_CALL_FLAGS_NONE, kReleaseTimeoutMs, nullptr, &error);
    std::string why = error != nullptr ? error->message : "no connection";
    g_clear_error(&error);
    g_object_unref(application);
    if (reply == nullptr) {
        return fail("cannot give up \"" + name + "\" on the session bus: " + why);
    }
    g_variant_unref(reply);
    return {};
}

void GtkEventLoop::onActivate(void* application, void* data) {
    auto* loop = static_cast<GtkEventLoop*>(data);
    const auto* token =
        static_cast<const char*>(g_object_get_data(G_OBJECT(application), kTokenKey));
    const std::string activationToken = token != nullptr ? token : "";
    g_object_set_data(G_OBJECT(application), kTokenKey, nullptr);
    if (loop->handler_ != nullptr) {
        loop->handler_->onLaunchedAgain(activationToken);
    }
}

bool GtkEventLoop::isUiThread() const {
    return uiThread_ && *uiThread_ == std::this_thread::get_id();
}

GtkEventLoop::~GtkEventLoop() {
    closePosting();
    if (application_ != nullptr) {
        g_object_unref(application_);
    }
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
