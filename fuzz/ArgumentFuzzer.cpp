// Command arguments from page JSON: the event plugin's commands (names, targets, handler ids,
// payloads), channel arguments, and the path, image, window, webview, notification and menu
// plugins, on any payload the page can send.
#include "base/JsonReader.h"
#include "bridge/CommandArguments.h"
#include "bridge/Plugin.h"
#include "commands/event/EventPlugin.h"
#include "commands/image/ImagePlugin.h"
#include "commands/menu/MenuPlugin.h"
#include "commands/notification/NotificationPlugin.h"
#include "commands/path/PathArithmetic.h"
#include "commands/path/PathPlugin.h"
#include "commands/webview/WebviewPlugin.h"
#include "commands/window/WindowPlugin.h"
#include "fuzz/FuzzInput.h"
#include "platform/OsProfile.h"
#include "tests/support/TestPluginHost.h"

#include <cstdlib>

namespace {

using namespace dovrel;

// Input: a command name, a newline, then the JSON payload.
void run(const Plugin& plugin, std::string command, nlohmann::json payload,
         test::TestPluginHost& environment) {
    int answers = 0;
    CommandCall call = environment.call(
        plugin.name, std::move(command), std::move(payload),
        BridgeResponder(environment.platform.eventLoop, [&](BridgeResponse) { ++answers; }));
    if (environment.handle(plugin, call) && answers != 1) {
        std::abort(); // a command that takes a call answers it once
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input = fuzz::text(data, size);
    const std::size_t newline = input.find('\n');
    if (newline == std::string_view::npos) {
        return 0;
    }
    auto payload = json::read(input.substr(newline + 1));
    if (!payload) {
        return 0;
    }
    const std::string command(input.substr(0, newline));
    test::TestPluginHost environment(kLinuxProfile);
    environment.paths.home = "/home/ada";
    environment.paths.tempDir = "/tmp";
    environment.paths.identifier = "com.dovrel.desktop";
    run(makeEventPlugin(environment.dependencies()), command, *payload, environment);
    run(makePathPlugin(environment.dependencies()), command, *payload, environment);
    run(makeImagePlugin(environment.dependencies()), command, *payload, environment);
    run(makeWindowPlugin(environment.dependencies()), command, *payload, environment);
    run(makeWebviewPlugin(environment.dependencies()), command, *payload, environment);
    run(makeNotificationPlugin(environment.dependencies()), command, *payload, environment);
    run(makeMenuPlugin(environment.dependencies()), command, *payload, environment);
    // What notify handed to the notification centre, settled as the user might.
    environment.platform.eventLoop.runPending();
    auto& center = environment.platform.notificationCenter;
    for (std::size_t i = 0; i < center.deliveries().size(); ++i) {
        center.settle(i, {DeliveryOutcome::Kind::ContentsClick, {}});
    }
    environment.platform.eventLoop.runPending();
    // Any member may be handed to a command as a channel.
    if (payload->is_object()) {
        for (const auto& [key, value] : payload->items()) {
            test::TestPluginHost channels;
            CommandCall call =
                channels.call("test", "stream", *payload,
                              BridgeResponder(channels.platform.eventLoop, [](BridgeResponse) {}));
            if (auto channel = channelArgument(call, key, channels, channels.queue)) {
                channel->notify(value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
            }
        }
    }
    return 0;
}
