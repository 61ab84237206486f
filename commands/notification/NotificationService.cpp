// Notifications from pages: building the request for the desktop, tracking the user's answer
// when a page listens for it, and the registries pages fill.
#include "commands/notification/NotificationService.h"

#include "base/UiHandOff.h"
#include "base/Utf8.h"
#include "bridge/PluginDependencies.h"

#include <algorithm>
#include <optional>
#include <set>
#include <string_view>

namespace dovrel {

NotificationService::NotificationService(const AppIdentity& identity, UiHandOff& ui,
                                         NotificationCenter& center, const ChannelQueue& documents)
    : identity_(identity), ui_(ui), center_(center), documents_(documents) {}

void NotificationService::notify(NotificationOptions options) {
    OsNotificationRequest request;
    request.identity = identity_.identifier;
    request.appName = identity_.name;
    request.title = std::string(
        utf8PrefixOfAtMost(options.title.value_or(identity_.name), kMaxNotificationTitle));
    request.body = std::string(utf8PrefixOfAtMost(options.body.value_or(""), kMaxNotificationBody));
    request.sound = options.sound;

    // Only listeners of documents still open hear an answer: those of pages that went do not
    // make the notification tracked, nor give it buttons.
    const bool listened = std::ranges::any_of(*listeners_.lock(), [this](const Listener& l) {
        return l.event == "actionPerformed" && isCurrent(l.channel);
    });
    if (!listened) {
        // Nothing would hear the answer: no buttons, nothing tracked.
        ui_.post([self = weak_from_this(), request = std::move(request)]() mutable {
            if (auto service = self.lock()) {
                service->center_.deliver(std::move(request), DeliveryMode::Plain,
                                         [](DeliveryOutcome) {});
            }
        });
        return;
    }
    if (options.actionTypeId) {
        auto types = actionTypes_.lock();
        if (auto type = types->find(*options.actionTypeId); type != types->end()) {
            for (const NotificationAction& action : type->second.actions) {
                request.actions.push_back(
                    {action.id, std::string(utf8PrefixOfAtMost(action.title, kMaxActionTitle))});
            }
        }
    }
    nlohmann::json echoed = encodeNotificationOptions(options);
    ui_.post([self = weak_from_this(), request = std::move(request),
              echoed = std::move(echoed)]() mutable {
        auto service = self.lock();
        if (!service) {
            return;
        }
        service->center_.deliver(std::move(request), DeliveryMode::Tracked,
                                 [self, echoed = std::move(echoed)](DeliveryOutcome outcome) {
                                     if (auto alive = self.lock()) {
                                         alive->report(outcome, echoed);
                                     }
                                 });
    });
}

void NotificationService::report(const DeliveryOutcome& outcome,
                                 const nlohmann::json& notification) {
    std::string actionId;
    if (outcome.kind == DeliveryOutcome::Kind::ContentsClick) {
        actionId = "tap";
    } else if (outcome.kind == DeliveryOutcome::Kind::ActionButton) {
        actionId = outcome.value;
    } else {
        return; // no answer, dismissed, or a reply: nothing is reported
    }
    const nlohmann::json payload = {
        {"actionId", actionId}, {"inputValue", nullptr}, {"notification", notification}};
    const std::string text = payload.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    auto listeners = listeners_.lock();
    for (Listener& listener : *listeners) {
        if (listener.event == "actionPerformed" && isCurrent(listener.channel)) {
            listener.channel.notify(text);
        }
    }
}

namespace {

// Why `type` cannot be kept, if it cannot.
std::optional<std::string> overBounds(const NotificationActionType& type) {
    if (type.actions.size() > kMaxActionsPerType) {
        return "too many actions in notification action type: at most " +
               std::to_string(kMaxActionsPerType);
    }
    std::vector<std::string_view> texts = {type.id};
    if (type.hiddenPreviewsBodyPlaceholder) {
        texts.push_back(*type.hiddenPreviewsBodyPlaceholder);
    }
    for (const NotificationAction& action : type.actions) {
        texts.insert(texts.end(), {action.id, action.title});
        for (const auto* optional : {&action.inputButtonTitle, &action.inputPlaceholder}) {
            if (*optional) {
                texts.push_back(**optional);
            }
        }
    }
    if (std::ranges::any_of(texts, [](std::string_view t) { return t.size() > kMaxActionText; })) {
        return "notification action type text too long: at most " + std::to_string(kMaxActionText) +
               " bytes";
    }
    return std::nullopt;
}

} // namespace

Result<void> NotificationService::registerActionTypes(std::vector<NotificationActionType> types) {
    for (const NotificationActionType& type : types) {
        if (auto why = overBounds(type)) {
            return fail(*why);
        }
    }
    auto registry = actionTypes_.lock();
    std::set<std::string_view> added;
    for (const NotificationActionType& type : types) {
        if (!registry->contains(type.id)) {
            added.insert(type.id);
        }
    }
    if (registry->size() + added.size() > kMaxNotificationActionTypes) {
        return fail("too many notification action types: at most " +
                    std::to_string(kMaxNotificationActionTypes));
    }
    for (NotificationActionType& type : types) {
        std::string id = type.id;
        (*registry)[std::move(id)] = std::move(type);
    }
    return {};
}

bool NotificationService::isCurrent(const Channel& channel) const {
    return documents_.isOpen(channel.page());
}

Result<void> NotificationService::registerListener(std::string event, Channel channel) {
    auto listeners = listeners_.lock();
    std::erase_if(*listeners, [this](const Listener& l) { return !isCurrent(l.channel); });
    if (listeners->size() >= kMaxNotificationListeners) {
        return fail("too many notification listeners: at most " +
                    std::to_string(kMaxNotificationListeners) + " at once");
    }
    listeners->push_back({std::move(event), std::move(channel)});
    return {};
}

void NotificationService::removeListener(const std::string& event, ChannelId channelId) {
    std::erase_if(*listeners_.lock(), [&](const Listener& l) {
        return l.event == event && l.channel.id() == channelId;
    });
}

} // namespace dovrel
