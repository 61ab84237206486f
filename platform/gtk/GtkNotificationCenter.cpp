// Notifications through org.freedesktop.Notifications, with asynchronous GDBus calls that count as
// failed after two seconds: no thread ever waits for the service or for the user. A Notify that
// answers after that is still heard, so that what it showed late can be closed. The user's answer
// comes from the service's ActionInvoked and NotificationClosed signals on the main loop.
//
// libnotify is not used: its calls block with the bus's default timeout (about 25 seconds), so a
// stuck service would hold whichever thread called it.
#include "platform/gtk/GtkNotificationCenter.h"

#include "base/ErrorLine.h"
#include "platform/ActivationToken.h"
#include "platform/gtk/GtkSupport.h"

#include <algorithm>
#include <gio/gio.h>
#include <map>
#include <optional>

namespace dovrel {
namespace {

constexpr const char* kService = "org.freedesktop.Notifications";
constexpr const char* kPath = "/org/freedesktop/Notifications";
constexpr const char* kInterface = "org.freedesktop.Notifications";
// The action key of a click on the notification's body.
constexpr const char* kBodyAction = "default";
// Button keys are "action-<index>", not the page's ids: a page could name an action "default".
constexpr std::string_view kButtonPrefix = "action-";

// One notification on its way to the service; owns what the calls' callbacks need.
struct OutgoingNotification {
    std::shared_ptr<GtkNotificationCenter::State> state;
    OsNotificationRequest request;
    bool awaitAnswer = false;
    NotificationCenter::OutcomeHandler onOutcome;

    // Tells whoever waits that the notification ends without an answer, once.
    void end() {
        if (!ended) {
            ended = true;
            onOutcome(DeliveryOutcome{});
        }
    }
    bool ended = false;
    guint lateTimer = 0;     // while Notify is within its time
    bool late = false;       // Notify took longer: the caller was told it was not shown
    ~OutgoingNotification(); // counts itself out of the state's notifications in flight
};

} // namespace

struct GtkNotificationCenter::State {
    struct Awaited {
        NotificationCenter::OutcomeHandler onOutcome;
        std::vector<std::string> actionIds; // by button index
        std::uint64_t order = 0;            // for closing the oldest first
    };

    GDBusConnection* bus = nullptr;
    guint signals = 0;
    guint nameWatch = 0;
    GCancellable* cancellable = g_cancellable_new();
    // Whether the service now on the bus formats bodies as markup; unknown until asked, and
    // forgotten when the service goes or another one takes its name.
    std::optional<bool> bodyMarkup;
    // The unique name of the service's owner, once the watch has seen one.
    std::optional<std::string> owner;
    std::map<std::uint32_t, Awaited> awaitingAnswer; // by the service's notification id
    // The token the service sent with the click it is about to report (ActivationToken comes
    // just before ActionInvoked, notifications 1.2): one at a time, for an awaited notification.
    std::optional<std::pair<std::uint32_t, std::string>> clickToken;
    NotificationCenter::ActivationHandler onActivated;
    std::uint64_t nextOrder = 0;
    // Notifications waiting for the service's capabilities, in the order they came: they go out
    // in that order once the answer is in.
    std::vector<std::unique_ptr<OutgoingNotification>> awaitingCapabilities;
    bool askingCapabilities = false;
    std::size_t outgoingCount = 0; // OutgoingNotification objects alive

    ~State() {
        g_cancellable_cancel(cancellable);
        g_object_unref(cancellable);
        if (bus != nullptr) {
            if (signals != 0) {
                g_dbus_connection_signal_unsubscribe(bus, signals);
            }
            g_object_unref(bus);
        }
        if (nameWatch != 0) {
            g_bus_unwatch_name(nameWatch);
        }
    }

    bool connect() {
        if (bus != nullptr) {
            return true;
        }
        GError* raw = nullptr;
        bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &raw);
        if (bus == nullptr) {
            const gtk::OwnedError error(raw);
            writeErrorLine("notifications: no session bus: " + gtk::errorText(error.get()));
            return false;
        }
        // With the service's well-known name as sender, GDBus delivers only signals of its owner.
        signals =
            g_dbus_connection_signal_subscribe(bus, kService, kInterface, nullptr, kPath, nullptr,
                                               G_DBUS_SIGNAL_FLAGS_NONE, onSignal, this, nullptr);
        nameWatch = g_bus_watch_name_on_connection(bus, kService, G_BUS_NAME_WATCHER_FLAGS_NONE,
                                                   onAppeared, onVanished, this, nullptr);
        return true;
    }

    // The service's name got an owner, or lost it. A new service numbers its notifications
    // afresh and knows nothing of the old one's: every notification still awaiting its answer ends
    // unanswered, so that no answer of the new service is taken for an old notification.
    static void onAppeared(GDBusConnection*, const char*, const char* owner, gpointer data) {
        auto* self = static_cast<State*>(data);
        if (self->owner && *self->owner != owner) {
            self->serviceChanged();
        }
        self->owner = owner;
    }
    static void onVanished(GDBusConnection*, const char*, gpointer data) {
        auto* self = static_cast<State*>(data);
        self->owner.reset();
        self->serviceChanged();
    }

    void serviceChanged() {
        bodyMarkup.reset();
        std::map<std::uint32_t, Awaited> ended;
        ended.swap(awaitingAnswer);
        for (auto& [id, entry] : ended) {
            entry.onOutcome(DeliveryOutcome{});
        }
    }

    static void onSignal(GDBusConnection*, const char*, const char*, const char*,
                         const char* member, GVariant* parameters, gpointer data) {
        auto* self = static_cast<State*>(data);
        if (g_strcmp0(member, "ActivationToken") == 0 &&
            g_variant_is_of_type(parameters, G_VARIANT_TYPE("(us)"))) {
            guint32 id = 0;
            const char* token = nullptr;
            g_variant_get(parameters, "(u&s)", &id, &token);
            if (self->awaitingAnswer.contains(id)) {
                self->clickToken.emplace(id, validActivationToken(token));
            }
        } else if (g_strcmp0(member, "ActionInvoked") == 0 &&
                   g_variant_is_of_type(parameters, G_VARIANT_TYPE("(us)"))) {
            guint32 id = 0;
            const char* key = nullptr;
            g_variant_get(parameters, "(u&s)", &id, &key);
            self->actionInvoked(id, key);
        } else if (g_strcmp0(member, "NotificationClosed") == 0 &&
                   g_variant_is_of_type(parameters, G_VARIANT_TYPE("(uu)"))) {
            guint32 id = 0;
            guint32 reason = 0;
            g_variant_get(parameters, "(uu)", &id, &reason);
            self->finish(id, DeliveryOutcome{}); // expired, dismissed or closed: no answer
        }
    }

    // The user's click on notification `id`: the program is activated with the token the
    // service sent for it, if any.
    void activated(std::uint32_t id) {
        std::string token;
        if (clickToken && clickToken->first == id) {
            token = std::move(clickToken->second);
        }
        clickToken.reset();
        if (onActivated) {
            onActivated(token);
        }
    }

    void actionInvoked(std::uint32_t id, std::string_view key) {
        auto it = awaitingAnswer.find(id);
        if (it == awaitingAnswer.end()) {
            return;
        }
        if (key == kBodyAction) {
            activated(id);
            finish(id, DeliveryOutcome{DeliveryOutcome::Kind::ContentsClick, {}});
            return;
        }
        if (!key.starts_with(kButtonPrefix)) {
            return;
        }
        const std::string index(key.substr(kButtonPrefix.size()));
        char* end = nullptr;
        const unsigned long n = std::strtoul(index.c_str(), &end, 10);
        if (index.empty() || *end != '\0' || n >= it->second.actionIds.size()) {
            return;
        }
        activated(id);
        finish(id, DeliveryOutcome{DeliveryOutcome::Kind::ActionButton, it->second.actionIds[n]});
    }

    // Ends the wait for notification `id`, if its answer is awaited, with `outcome`.
    void finish(std::uint32_t id, DeliveryOutcome outcome) {
        auto it = awaitingAnswer.find(id);
        if (it == awaitingAnswer.end()) {
            return;
        }
        NotificationCenter::OutcomeHandler handler = std::move(it->second.onOutcome);
        awaitingAnswer.erase(it);
        handler(std::move(outcome));
    }

    void await(std::uint32_t id, Awaited entry) {
        if (awaitingAnswer.size() >= kMaxAwaited) {
            auto oldest =
                std::ranges::min_element(awaitingAnswer, [](const auto& a, const auto& b) {
                    return a.second.order < b.second.order;
                });
            const std::uint32_t oldestId = oldest->first;
            g_dbus_connection_call(bus, kService, kPath, kInterface, "CloseNotification",
                                   g_variant_new("(u)", oldestId), nullptr, G_DBUS_CALL_FLAGS_NONE,
                                   kCallTimeoutMs, nullptr, nullptr, nullptr);
            finish(oldestId, DeliveryOutcome{});
        }
        entry.order = nextOrder++;
        awaitingAnswer.emplace(id, std::move(entry));
    }
};

namespace {

using State = GtkNotificationCenter::State;

std::string bodyText(const std::string& body, bool markup) {
    if (!markup) {
        return body;
    }
    // The service would read the page's text as markup: make it show as written.
    gtk::OwnedString escaped(g_markup_escape_text(body.c_str(), gssize(body.size())));
    return escaped.get();
}

void onNotified(GObject* source, GAsyncResult* result, gpointer data) {
    std::unique_ptr<OutgoingNotification> outgoing(static_cast<OutgoingNotification*>(data));
    if (outgoing->lateTimer != 0) {
        g_source_remove(outgoing->lateTimer);
        outgoing->lateTimer = 0;
    }
    GError* raw = nullptr;
    GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &raw);
    if (reply == nullptr) {
        const gtk::OwnedError error(raw);
        if (!g_error_matches(error.get(), G_IO_ERROR, G_IO_ERROR_CANCELLED) && !outgoing->late) {
            writeErrorLine("notifications: not shown: " + gtk::errorText(error.get()));
            outgoing->end();
        }
        return;
    }
    guint32 id = 0;
    g_variant_get(reply, "(u)", &id);
    g_variant_unref(reply);
    if (outgoing->late) {
        // Shown after its caller was told it was not: with buttons whose clicks would reach
        // nobody it is closed at once; a plain one has nothing to click and stays.
        if (outgoing->awaitAnswer) {
            g_dbus_connection_call(G_DBUS_CONNECTION(source), kService, kPath, kInterface,
                                   "CloseNotification", g_variant_new("(u)", id), nullptr,
                                   G_DBUS_CALL_FLAGS_NONE, GtkNotificationCenter::kCallTimeoutMs,
                                   nullptr, nullptr, nullptr);
        }
        return;
    }
    if (!outgoing->awaitAnswer) {
        outgoing->end(); // delivered: the service has taken it
        return;
    }
    std::vector<std::string> actionIds;
    for (const OsNotificationAction& action : outgoing->request.actions) {
        actionIds.push_back(action.id);
    }
    outgoing->state->await(id,
                           State::Awaited{std::move(outgoing->onOutcome), std::move(actionIds)});
}

void notify(std::unique_ptr<OutgoingNotification> outgoing) {
    State& state = *outgoing->state;
    const OsNotificationRequest& request = outgoing->request;
    GVariantBuilder actions;
    g_variant_builder_init(&actions, G_VARIANT_TYPE("as"));
    if (outgoing->awaitAnswer) {
        g_variant_builder_add(&actions, "s", kBodyAction);
        g_variant_builder_add(&actions, "s", "");
        for (std::size_t i = 0; i < request.actions.size(); ++i) {
            const std::string key = std::string(kButtonPrefix) + std::to_string(i);
            g_variant_builder_add(&actions, "s", key.c_str());
            g_variant_builder_add(&actions, "s", request.actions[i].title.c_str());
        }
    }
    GVariantBuilder hints;
    g_variant_builder_init(&hints, G_VARIANT_TYPE("a{sv}"));
    g_variant_builder_add(&hints, "{sv}", "desktop-entry",
                          g_variant_new_string(request.identity.c_str()));
    if (auto sound = desktopSoundName(request.sound)) {
        g_variant_builder_add(&hints, "{sv}", "sound-name", g_variant_new_string(sound->c_str()));
    }
    const std::string body = bodyText(request.body, state.bodyMarkup.value_or(false));
    // The icon is the application's own, by its icon-theme name: never a file or URL a page names.
    GVariant* parameters = g_variant_new("(susssasa{sv}i)", request.appName.c_str(), guint32(0),
                                         request.identity.c_str(), request.title.c_str(),
                                         body.c_str(), &actions, &hints, gint32(-1));
    GDBusConnection* bus = state.bus;
    GCancellable* cancellable = state.cancellable;
    // The call itself has no time-out, so that a late answer is still heard; past
    // kCallTimeoutMs it counts as failed for its caller. The service answers its calls in order,
    // so the page's order is kept.
    OutgoingNotification* sent = outgoing.release();
    sent->lateTimer = g_timeout_add(
        guint(GtkNotificationCenter::kCallTimeoutMs),
        +[](gpointer data) {
            auto* waiting = static_cast<OutgoingNotification*>(data);
            waiting->lateTimer = 0;
            waiting->late = true;
            writeErrorLine("notifications: not shown: the service did not answer within " +
                           std::to_string(GtkNotificationCenter::kCallTimeoutMs) + " ms");
            waiting->end();
            return G_SOURCE_REMOVE;
        },
        sent);
    g_dbus_connection_call(bus, kService, kPath, kInterface, "Notify", parameters,
                           G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, G_MAXINT, cancellable,
                           onNotified, sent);
}

void onCapabilities(GObject* source, GAsyncResult* result, gpointer data) {
    // The state, held for the call; the notifications waiting for the answer are in it.
    std::unique_ptr<std::shared_ptr<State>> held(static_cast<std::shared_ptr<State>*>(data));
    State& state = **held;
    GError* raw = nullptr;
    GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &raw);
    state.askingCapabilities = false;
    std::vector<std::unique_ptr<OutgoingNotification>> awaitingCapabilities =
        std::move(state.awaitingCapabilities);
    state.awaitingCapabilities.clear();
    if (reply == nullptr) {
        const gtk::OwnedError error(raw);
        if (g_error_matches(error.get(), G_IO_ERROR, G_IO_ERROR_CANCELLED)) {
            return;
        }
        writeErrorLine("notifications: no service: " + gtk::errorText(error.get()));
        for (auto& outgoing : awaitingCapabilities) {
            outgoing->end();
        }
        return;
    }
    GVariantIter* capabilities = nullptr;
    g_variant_get(reply, "(as)", &capabilities);
    bool markup = false;
    const char* capability = nullptr;
    while (g_variant_iter_next(capabilities, "&s", &capability)) {
        markup = markup || g_strcmp0(capability, "body-markup") == 0;
    }
    g_variant_iter_free(capabilities);
    g_variant_unref(reply);
    state.bodyMarkup = markup;
    for (auto& outgoing : awaitingCapabilities) {
        notify(std::move(outgoing));
    }
}

} // namespace

OutgoingNotification::~OutgoingNotification() {
    if (lateTimer != 0) {
        g_source_remove(lateTimer);
    }
    --state->outgoingCount;
}

GtkNotificationCenter::GtkNotificationCenter() : state_(std::make_shared<State>()) {}

GtkNotificationCenter::~GtkNotificationCenter() {
    // Calls still in flight end quietly: whoever waited for their outcome is going too.
    g_cancellable_cancel(state_->cancellable);
}

void GtkNotificationCenter::setActivationHandler(ActivationHandler onActivated) {
    gtk::requireUiThread();
    state_->onActivated = std::move(onActivated);
}

void GtkNotificationCenter::deliver(OsNotificationRequest request, DeliveryMode mode,
                                    OutcomeHandler onOutcome) {
    gtk::requireUiThread();
    const bool awaitAnswer = mode == DeliveryMode::Tracked && !request.actions.empty();
    // Made in place: OutgoingNotification counts itself out when destroyed, so no temporary copy
    // may exist.
    std::unique_ptr<OutgoingNotification> outgoing(
        new OutgoingNotification{state_, std::move(request), awaitAnswer, std::move(onOutcome)});
    const bool tooMany = ++state_->outgoingCount > kMaxOutgoing;
    if (tooMany || !state_->connect()) {
        if (tooMany && state_->outgoingCount == kMaxOutgoing + 1) {
            writeErrorLine("notifications: " + std::to_string(kMaxOutgoing) +
                           " already on their way; dropping more");
        }
        // Answered from the main loop, never from within this call.
        g_idle_add_once(
            [](gpointer data) {
                std::unique_ptr<OutgoingNotification>(static_cast<OutgoingNotification*>(data))
                    ->end();
            },
            outgoing.release());
        return;
    }
    if (state_->bodyMarkup && state_->awaitingCapabilities.empty()) {
        notify(std::move(outgoing));
        return;
    }
    // Whether bodies are markup decides how the body is written: ask the service first, once
    // for all the notifications that come meanwhile.
    state_->awaitingCapabilities.push_back(std::move(outgoing));
    if (state_->askingCapabilities) {
        return;
    }
    state_->askingCapabilities = true;
    g_dbus_connection_call(state_->bus, kService, kPath, kInterface, "GetCapabilities", nullptr,
                           G_VARIANT_TYPE("(as)"), G_DBUS_CALL_FLAGS_NONE, kCallTimeoutMs,
                           state_->cancellable, onCapabilities, new std::shared_ptr<State>(state_));
}

} // namespace dovrel
