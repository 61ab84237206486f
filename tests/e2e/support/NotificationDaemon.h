// python3-dbusmock's notification daemon on the private session bus, for the real-window tests:
// what it was asked to show, and the user's answers it reports back.
#pragma once

#include "tests/e2e/support/Desktop.h"

#include <gio/gio.h>
#include <gtest/gtest.h>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace dovrel::e2e {

// Runs a mock notification service as a child process and talks to it over the session bus. A
// NotificationDaemon starts the mock and waits until its name appears on the bus; callMock then
// carries the requests both ways. Reading goes through the mock's log of Notify calls, which
// shown() decodes into Shown values, while the user's answers travel back as signals the mock is
// told to emit. The functions share one bus connection, so a test should check started() before it
// relies on any of them.
inline constexpr const char* kService = "org.freedesktop.Notifications";
inline constexpr const char* kPath = "/org/freedesktop/Notifications";

inline GDBusConnection* sessionBus() {
    // Opened on the first call and kept for the life of the process; a failure to connect gives
    // null, with no error kept.
    static GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    return bus;
}

// A call to the mock, answered at once (the mock is another process); `mayTimeOut` for a mock
// that may be asleep in a stalled Notify (it serves one call at a time): no failure then.
inline GVariant* callMock(const char* method, GVariant* parameters, const GVariantType* reply,
                          bool mayTimeOut = false) {
    GError* error = nullptr;
    GVariant* result = g_dbus_connection_call_sync(
        sessionBus(), kService, kPath, "org.freedesktop.DBus.Mock", method, parameters, reply,
        G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, &error);
    if (error != nullptr && mayTimeOut &&
        g_error_matches(error, G_IO_ERROR, G_IO_ERROR_TIMED_OUT)) {
        g_error_free(error);
        return nullptr;
    }
    if (error != nullptr) {
        ADD_FAILURE() << method << ": " << error->message;
        g_error_free(error);
    }
    return result;
}

// Asks the bus itself who holds the name, not the service, so it can be polled before the mock is
// up and after it has ended. A failed call counts as "not there" and reports no test failure.
inline bool serviceOnBus() {
    GVariant* owned = g_dbus_connection_call_sync(
        sessionBus(), "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
        "NameHasOwner", g_variant_new("(s)", kService), G_VARIANT_TYPE("(b)"),
        G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, nullptr);
    gboolean has = FALSE;
    if (owned != nullptr) {
        g_variant_get(owned, "(b)", &has);
        g_variant_unref(owned);
    }
    return has != FALSE;
}

// What the service was asked to show.
struct Shown {
    std::string appName;
    std::string icon;
    std::string title;
    std::string body;
    // A flat list as Notify receives it, key and label by turns: {"default", "Open"} is one
    // action.
    std::vector<std::string> actions;
    std::map<std::string, std::string> hints; // string hints
};

// python3-dbusmock's notification daemon. Its Notify answers 1, 2, 3… in call order.
class NotificationDaemon {
public:
    explicit NotificationDaemon(const std::string& capabilities) {
        // The template's parameters go as one JSON argument: capabilities "actions" becomes
        // {"capabilities":"actions"}. dump() does the quoting.
        process_.emplace(std::vector<std::string>{
            "/usr/bin/python3", "-m", "dbusmock", "--template", "notification_daemon", "-p",
            nlohmann::json{{"capabilities", capabilities}}.dump()});
        // The child needs time to start and claim its name. A timeout is kept in started_ rather
        // than thrown, so the test decides what to do.
        started_ = spinUntil(serviceOnBus, 20s);
    }
    ~NotificationDaemon() {
        process_.reset(); // ends the mock
        // Waiting for the name to go keeps the next daemon from taking the old owner for its own
        // and reporting itself started too early.
        spinUntil([] { return !serviceOnBus(); }, 10s);
    }
    bool started() const { return started_; }

    // Reads the whole log anew on each call, oldest first. The reply holds one (time, arguments)
    // pair per Notify call, the arguments boxed as variants. When the call fails the list is
    // empty, the same as when nothing was shown.
    std::vector<Shown> shown() {
        GVariant* calls =
            callMock("GetMethodCalls", g_variant_new("(s)", "Notify"), G_VARIANT_TYPE("(a(tav))"));
        std::vector<Shown> out;
        if (calls == nullptr) {
            return out;
        }
        GVariantIter* iter = nullptr;
        g_variant_get(calls, "(a(tav))", &iter);
        guint64 time = 0;
        GVariantIter* args = nullptr;
        while (g_variant_iter_next(iter, "(tav)", &time, &args)) {
            // Each step of the iterator hands over a new reference, so the values are gathered
            // here and released together once their strings have been copied.
            std::vector<GVariant*> values;
            GVariant* value = nullptr;
            while (g_variant_iter_next(args, "v", &value)) {
                values.push_back(value);
            }
            g_variant_iter_free(args);
            // Notify takes eight arguments. Index 1 (the id to replace) and index 7 (the expiry
            // time) are not kept; an entry of another length is passed over.
            if (values.size() == 8) {
                Shown s;
                s.appName = g_variant_get_string(values[0], nullptr);
                s.icon = g_variant_get_string(values[2], nullptr);
                s.title = g_variant_get_string(values[3], nullptr);
                s.body = g_variant_get_string(values[4], nullptr);
                GVariantIter* actions = g_variant_iter_new(values[5]);
                const char* action = nullptr;
                // "&s" borrows the text from the variant, so there is nothing to free; push_back
                // makes the copy.
                while (g_variant_iter_next(actions, "&s", &action)) {
                    s.actions.push_back(action);
                }
                g_variant_iter_free(actions);
                GVariantIter* hints = g_variant_iter_new(values[6]);
                const char* key = nullptr;
                GVariant* hint = nullptr;
                while (g_variant_iter_next(hints, "{&sv}", &key, &hint)) {
                    // Hints of other types, such as a byte for the urgency, are left out, but
                    // their reference must still be released below.
                    if (g_variant_is_of_type(hint, G_VARIANT_TYPE_STRING)) {
                        s.hints[key] = g_variant_get_string(hint, nullptr);
                    }
                    g_variant_unref(hint);
                }
                g_variant_iter_free(hints);
                out.push_back(std::move(s));
            }
            for (GVariant* v : values) {
                g_variant_unref(v);
            }
        }
        g_variant_iter_free(iter);
        g_variant_unref(calls);
        return out;
    }

    // Waits until the service has been asked to show `count` notifications in all.
    std::optional<Shown> waitForShown(std::size_t count) {
        // `count` starts at 1: with 2, the wait ends once two calls are logged and all[1], the
        // second, is returned. `all` outlives the lambda so that the last reading can be used
        // after the wait.
        std::vector<Shown> all;
        spinUntil([&] {
            all = shown();
            return all.size() >= count;
        });
        return all.size() >= count ? std::optional(all[count - 1]) : std::nullopt;
    }

    // The service reports that the user pressed `key` on notification `id`, or closed it.
    void invoke(std::uint32_t id, const std::string& key) {
        emit("ActionInvoked", "us",
             array({g_variant_new_uint32(id), g_variant_new_string(key.c_str())}));
    }
    // The service's token for the user's click on `id`, sent just before the click's
    // ActionInvoked (notifications 1.2).
    void activationToken(std::uint32_t id, const std::string& token) {
        emit("ActivationToken", "us",
             array({g_variant_new_uint32(id), g_variant_new_string(token.c_str())}));
    }
    void close(std::uint32_t id, std::uint32_t reason) {
        emit("NotificationClosed", "uu",
             array({g_variant_new_uint32(id), g_variant_new_uint32(reason)}));
    }
    // Whether the service was asked to close notification `id`.
    bool closed(std::uint32_t id) {
        GVariant* calls = callMock("GetMethodCalls", g_variant_new("(s)", "CloseNotification"),
                                   G_VARIANT_TYPE("(a(tav))"), true);
        if (calls == nullptr) {
            return false;
        }
        bool found = false;
        GVariantIter* iter = nullptr;
        g_variant_get(calls, "(a(tav))", &iter);
        guint64 time = 0;
        GVariantIter* args = nullptr;
        while (g_variant_iter_next(iter, "(tav)", &time, &args)) {
            GVariant* value = nullptr;
            while (g_variant_iter_next(args, "v", &value)) {
                // The mock logs the id as a number of its own type (int32).
                found = found ||
                        (g_variant_is_of_type(value, G_VARIANT_TYPE_UINT32) &&
                         g_variant_get_uint32(value) == id) ||
                        (g_variant_is_of_type(value, G_VARIANT_TYPE_INT32) &&
                         g_variant_get_int32(value) == gint32(id));
                g_variant_unref(value);
            }
            g_variant_iter_free(args);
        }
        g_variant_iter_free(iter);
        g_variant_unref(calls);
        return found;
    }
    // Notify never answers from now on: the mock sleeps in it.
    void stall() {
        GVariant* done =
            callMock("AddMethod",
                     g_variant_new("(sssss)", "org.freedesktop.Notifications", "Notify",
                                   "susssasa{sv}i", "u", "import time\ntime.sleep(6)\nret = 99"),
                     nullptr);
        if (done != nullptr) {
            g_variant_unref(done);
        }
    }

private:
    static GVariant* array(std::initializer_list<GVariant*> items) {
        // Boxes each item as a variant, the "av" shape EmitSignal takes. The new items are
        // floating references, which the builder takes over, so callers have nothing to release.
        GVariantBuilder builder;
        g_variant_builder_init(&builder, G_VARIANT_TYPE("av"));
        for (GVariant* item : items) {
            g_variant_builder_add(&builder, "v", item);
        }
        return g_variant_builder_end(&builder);
    }
    // EmitSignal(interface, name, signature, args) of the mock.
    void emit(const char* name, const char* signature, GVariant* args) {
        // "@av" puts the ready-made array in as it is and consumes it. No reply type is demanded,
        // since only success matters here.
        GVariant* done = callMock(
            "EmitSignal",
            g_variant_new("(sss@av)", "org.freedesktop.Notifications", name, signature, args),
            nullptr);
        if (done != nullptr) {
            g_variant_unref(done);
        }
    }

    // Optional so that the destructor can end the process first and then wait for its name to
    // leave the bus.
    std::optional<ChildProcess> process_;
    bool started_ = false;
};

} // namespace dovrel::e2e
