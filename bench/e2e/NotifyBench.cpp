// Notification latency: from a page's `new Notification(…)` to the notification service's Notify
// call, against `notify-send` (libnotify) started as a process, measured in turn in one run. The
// service is this program's own: it owns org.freedesktop.Notifications on the session bus and
// notes when each Notify arrives. Run under a display with a private session bus:
//   tests/e2e/with-display.sh build/bench/dovrel_notify_bench   (or `make bench`)
#include "app/AppContext.h"
#include "app/Startup.h"
#include "platform/gtk/GtkNativeWebView.h"
#include "platform/gtk/GtkPlatform.h"
#include "tests/e2e/support/Desktop.h"
#include "tests/e2e/support/Page.h"
#include "tests/support/FakeProcessControl.h"

#include <algorithm>
#include <cstdio>
#include <gio/gio.h>
#include <vector>
#include <webkit2/webkit2.h>

namespace {

using namespace dovrel;
using namespace dovrel::e2e;

// Each round gives one sample to each side. The count has to stay above zero, because the median
// and the minmax below read from vectors that hold one entry per round.
constexpr int kRounds = 40;

// GDBus checks incoming calls against this description before onCall sees them: a method that is
// not listed, or arguments of other types, gets an error reply from the library. A method added to
// onCall therefore has to be declared here as well.
constexpr const char* kIntrospection = R"(
<node>
  <interface name="org.freedesktop.Notifications">
    <method name="GetCapabilities"><arg type="as" direction="out"/></method>
    <method name="Notify">
      <arg type="s" direction="in"/><arg type="u" direction="in"/><arg type="s" direction="in"/>
      <arg type="s" direction="in"/><arg type="s" direction="in"/><arg type="as" direction="in"/>
      <arg type="a{sv}" direction="in"/><arg type="i" direction="in"/>
      <arg type="u" direction="out"/>
    </method>
    <method name="CloseNotification"><arg type="u" direction="in"/></method>
    <method name="GetServerInformation">
      <arg type="s" direction="out"/><arg type="s" direction="out"/>
      <arg type="s" direction="out"/><arg type="s" direction="out"/>
    </method>
  </interface>
</node>)";

// The service: answers at once and notes when each Notify came.
struct Service {
    // Monotonic times in microseconds, appended in order of arrival and not removed, so that
    // waitForNotify can use the size as its position.
    std::vector<gint64> arrivals;
    // Starts at 1 because the notification specification keeps 0 from being a valid id.
    guint32 nextId = 1;
    // Set by the name-acquired callback while start() spins the loop.
    bool owned = false;

    // GDBus calls this from the main context of the thread that registered the object, with the
    // Service pointer given at registration as `data`. Every branch has to answer the invocation,
    // or the caller would wait until its own timeout.
    static void onCall(GDBusConnection*, const char*, const char*, const char*, const char* method,
                       GVariant*, GDBusMethodInvocation* invocation, gpointer data) {
        auto* self = static_cast<Service*>(data);
        if (g_strcmp0(method, "Notify") == 0) {
            // Stamped before the reply is built, so the cost of answering stays out of the sample.
            self->arrivals.push_back(g_get_monotonic_time());
            g_dbus_method_invocation_return_value(invocation, g_variant_new("(u)", self->nextId++));
        } else if (g_strcmp0(method, "GetCapabilities") == 0) {
            const char* caps[] = {"body", "actions", nullptr};
            g_dbus_method_invocation_return_value(invocation, g_variant_new("(^as)", caps));
        } else if (g_strcmp0(method, "GetServerInformation") == 0) {
            g_dbus_method_invocation_return_value(
                invocation, g_variant_new("(ssss)", "bench", "dovrel", "1", "1.2"));
        } else {
            // CloseNotification ends here. A null value is sent as an empty reply, which fits its
            // declaration without an out argument.
            g_dbus_method_invocation_return_value(invocation, nullptr);
        }
    }

    // Returns true only once the name is held. The error arguments are null, so a failed
    // connection or unparsable XML shows only as a null pointer.
    bool start() {
        GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
        GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(kIntrospection, nullptr);
        if (bus == nullptr || node == nullptr) {
            return false;
        }
        static const GDBusInterfaceVTable vtable = {onCall, nullptr, nullptr, {}};
        // The object is registered before the name is claimed, so a client that finds the name can
        // already reach the object behind it.
        g_dbus_connection_register_object(bus, "/org/freedesktop/Notifications",
                                          node->interfaces[0], &vtable, this, nullptr, nullptr);
        // Without flags, a name that another service holds only puts this one in the queue: the
        // callback does not run, `owned` stays false and the wait below fails. Hence the private
        // session bus.
        g_bus_own_name_on_connection(
            bus, "org.freedesktop.Notifications", G_BUS_NAME_OWNER_FLAGS_NONE,
            [](GDBusConnection*, const char*, gpointer data) {
                static_cast<Service*>(data)->owned = true;
            },
            nullptr, this, nullptr);
        return spinUntil([this] { return owned; });
    }

    // Microseconds from `start` to the next Notify, or -1 when none came.
    double waitForNotify(gint64 start) {
        // The entry at index `seen` will be the first Notify delivered from here on. One that
        // comes late, after its round timed out, would be taken for the next round's, but a single
        // -1 already keeps the table from being printed.
        const std::size_t seen = arrivals.size();
        if (!spinUntil([&] { return arrivals.size() > seen; }, 10s)) {
            return -1;
        }
        // For example, a start of 5 000 000 and an arrival at 5 001 850 give 1850, printed as 1.85
        // ms.
        return double(arrivals[seen] - start);
    }
};

// Sorts its own copy, so the caller keeps the order of the rounds. Needs at least one value; with
// an even count it takes the upper of the two middle ones, index 20 of 40.
double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main() {
    test::FakeProcessControl process;
    GtkPlatform gtk;
    StartupEnvironment env{.platform = gtk.platform(), .process = process};
    env.buildContext = [] {
        return buildAppContextFor("bench.invalid", "");
    };
    // Failure until the table has been printed, so every early way out reports it.
    int status = 1;
    env.onBuilt = [&](Application& app) {
        gtk.eventLoop.post([&] {
            spinUntil([&] { return app.state() == AppState::Ready; });
            auto* native = dynamic_cast<GtkNativeWebView*>(app.webview("main"));
            WebKitWebView* view = native != nullptr ? native->view() : nullptr;
            Service service;
            // The checks run left to right: the service holds its name before the page loads, so
            // the first notification already finds it.
            if (view == nullptr || !service.start() ||
                !loadHtml(view, "<p>bench</p>", "https://bench.invalid/desktop")) {
                std::fprintf(stderr, "bench: no web view, page or service\n");
                app.quit();
                return;
            }
            std::vector<double> page;
            std::vector<double> raw;
            for (int round = 0; round < kRounds; ++round) {
                // Taken before the script is handed over, so the page's sample includes the
                // script's way into the web process.
                gint64 start = g_get_monotonic_time();
                // Handed to the page without waiting for its result: the call is the page's.
                webkit_web_view_evaluate_javascript(view, "new Notification('Hi', {body: 'there'})",
                                                    -1, nullptr, nullptr, nullptr, nullptr,
                                                    nullptr);
                // Waiting here keeps the sides apart: onCall does not record who sent a Notify, so
                // only one may be under way at a time.
                page.push_back(service.waitForNotify(start));

                start = g_get_monotonic_time();
                const char* argv[] = {"notify-send", "Hi", "there", nullptr};
                GError* error = nullptr;
                // A program missing from PATH is reported here at once, instead of as a timeout of
                // ten seconds in each round.
                if (!g_spawn_async(nullptr, const_cast<char**>(argv), nullptr, G_SPAWN_SEARCH_PATH,
                                   nullptr, nullptr, nullptr, &error)) {
                    std::fprintf(stderr, "bench: notify-send: %s\n", error->message);
                    g_error_free(error);
                    app.quit();
                    return;
                }
                raw.push_back(service.waitForNotify(start));
            }
            // The exact comparison works because -1 is returned as a literal and not computed.
            if (std::ranges::count(page, -1.0) + std::ranges::count(raw, -1.0) > 0) {
                std::fprintf(stderr, "bench: a notification never reached the service\n");
            } else {
                std::printf("\nNotification latency to the service's Notify call, median of %d "
                            "(milliseconds)\n\n",
                            kRounds);
                std::printf("| path | median | fastest | slowest |\n|---|---|---|---|\n");
                for (const auto& [name, values] : {std::pair{"page: new Notification()", page},
                                                   std::pair{"notify-send (a new process)", raw}}) {
                    const auto [low, high] = std::ranges::minmax(values);
                    std::printf("| %s | %.2f | %.2f | %.2f |\n", name, median(values) / 1000,
                                low / 1000, high / 1000);
                }
                status = 0;
            }
            app.quit();
        });
    };
    runApplication(env);
    return status;
}
