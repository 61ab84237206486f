// The notification plugin: its commands, and the page script that replaces the page's
// Notification constructor. Every command runs on the UI thread: `notify` too, so that the
// notifications reach the service in the order the page sent them (on the worker pool, calls
// made together were decoded side by side and handed over in any order); its options are
// bounded and cheap to decode.
#include "commands/notification/NotificationPlugin.h"

#include "bridge/CommandArguments.h"
#include "bridge/PageScripts.h"
#include "bridge/PluginDependencies.h"
#include "bridge/ScriptTemplate.h"
#include "commands/notification/NotificationService.h"

namespace dovrel {
namespace {

// `remove_active`'s list: null, or an array whose elements are {"id": <i32>} or [<i32>]. The
// desktop build removes nothing; the list is checked and dropped.
Result<std::monostate> decodeActiveList(const nlohmann::json& value) {
    if (value.is_null()) {
        return std::monostate{};
    }
    if (!value.is_array()) {
        return std::unexpected(json::invalidType(value, "a sequence"));
    }
    for (const nlohmann::json& item : value) {
        const nlohmann::json* id = nullptr;
        if (item.is_object()) {
            auto found = item.find("id");
            if (found == item.end()) {
                return std::unexpected(json::missingField("id"));
            }
            id = &*found;
        } else if (item.is_array()) {
            if (item.size() != 1) {
                return std::unexpected(
                    json::invalidLength(item.size(), "struct ActiveNotification with 1 element"));
            }
            id = &item[0];
        } else {
            return std::unexpected(json::invalidType(item, "struct ActiveNotification"));
        }
        DOVREL_TRY(json::Decoder<std::int32_t>::decode(*id));
    }
    return std::monostate{};
}

} // namespace

std::string prepareNotificationScript(std::string_view scriptTemplate, bool isWindows) {
    // The flag is a bare expression in the script, not a string: the text true or false.
    std::string script(scriptTemplate);
    replaceEvery(script, "__TEMPLATE_windows__", isWindows ? "true" : "false");
    return script;
}

Plugin makeNotificationPlugin(const PluginDependencies& dependencies) {
    auto service = std::make_shared<NotificationService>(
        dependencies.identity, dependencies.ui, dependencies.notifications, dependencies.channels);
    ScriptSink& scripts = dependencies.scripts;
    ChannelQueue& channels = dependencies.channels;

    auto notify = [service](const CommandCall& call) -> Result<nlohmann::json> {
        // The options record, and the records inside it, refuse a field given twice; `extra` is
        // the page's own free-form JSON.
        DOVREL_TRY(noRepeatedMembers(call, "options", "extra"));
        DOVREL_TRY_ASSIGN(
            NotificationOptions options,
            argumentWith<NotificationOptions>(call, "options", [](const nlohmann::json& value) {
                return decodeNotificationOptions(value, randomNotificationId);
            }));
        service->notify(std::move(options));
        return nullptr;
    };
    auto registerActionTypes = [service](const CommandCall& call) -> Result<nlohmann::json> {
        DOVREL_TRY(noRepeatedMembers(call, "types"));
        DOVREL_TRY_ASSIGN(auto types, argumentWith<std::vector<NotificationActionType>>(
                                          call, "types", decodeActionTypes));
        DOVREL_TRY(service->registerActionTypes(std::move(types)));
        return nullptr;
    };
    auto removeActive = [](const CommandCall& call) -> Result<nlohmann::json> {
        DOVREL_TRY_ASSIGN(auto list, optionalArgument<nlohmann::json>(call, "notifications"));
        if (list) {
            DOVREL_TRY(reworded(decodeActiveList(*list), [&call](const Error& inner) {
                return detail::invalidArgs("notifications", call.command, inner);
            }));
        }
        return nullptr;
    };
    auto registerListener = [service, &scripts,
                             &channels](const CommandCall& call) -> Result<nlohmann::json> {
        DOVREL_TRY_ASSIGN(std::string event, argument<std::string>(call, "event"));
        DOVREL_TRY_ASSIGN(Channel handler, channelArgument(call, "handler", scripts, channels));
        DOVREL_TRY(service->registerListener(std::move(event), std::move(handler)));
        return nullptr;
    };
    auto removeListener = [service](const CommandCall& call) -> Result<nlohmann::json> {
        DOVREL_TRY_ASSIGN(std::string event, argument<std::string>(call, "event"));
        DOVREL_TRY_ASSIGN(std::uint32_t channelId, argument<std::uint32_t>(call, "channelId"));
        service->removeListener(event, channelId);
        return nullptr;
    };
    auto fixed = [](nlohmann::json value) {
        return answering([value](const CommandCall&) -> Result<nlohmann::json> { return value; });
    };

    return Plugin{
        .name = std::string(kNotificationPluginName),
        .pageScript = prepareNotificationScript(embedded::kNotificationPolyfillScript, false),
        .commands =
            {
                {"notify", Runs::OnUiThread, answering(notify)},
                {"request_permission", Runs::OnUiThread, fixed("granted")},
                {"is_permission_granted", Runs::OnUiThread, fixed(true)},
                {"register_action_types", Runs::OnUiThread, answering(registerActionTypes)},
                {"remove_active", Runs::OnUiThread, answering(removeActive)},
                {"register_listener", Runs::OnUiThread, answering(registerListener)},
                {"remove_listener", Runs::OnUiThread, answering(removeListener)},
            },
    };
}

} // namespace dovrel
