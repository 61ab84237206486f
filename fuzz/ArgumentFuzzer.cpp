// Command arguments from page JSON: the event plugin's commands (names, targets, handler ids,
// payloads), channel arguments, and the path plugin, on any payload the page can send.
#include "base/JsonReader.h"
#include "bridge/CommandArguments.h"
#include "bridge/ServiceList.h"
#include "commands/EventCommands.h"
#include "commands/PathCommands.h"
#include "fuzz/FuzzInput.h"
#include "platform/OsProfile.h"
#include "platform/headless/HeadlessEventLoop.h"
#include "tests/support/TestCallEnvironment.h"

#include <cstdlib>

namespace {

using namespace dovrel;

// Input: a command name, a newline, then the JSON payload.
void run(const Service& service, std::string command, nlohmann::json payload,
         test::TestCallEnvironment& environment, EventLoop& loop) {
    int answers = 0;
    CommandCall call = environment.call(service.name, std::move(command), std::move(payload),
                                        BridgeResponder(loop, [&](BridgeResponse) { ++answers; }));
    if (service.handle(call) && answers != 1) {
        std::abort(); // a command that takes a call answers it once
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static HeadlessEventLoop loop;
    static const Service events = makeEventService();
    static const Service paths = [] {
        PathEnvironment environment;
        environment.home = "/home/ada";
        environment.tempDir = "/tmp";
        environment.identifier = "com.dovrel.desktop";
        return makePathService(kLinuxProfile, environment);
    }();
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
    test::TestCallEnvironment environment;
    run(events, command, *payload, environment, loop);
    run(paths, command, *payload, environment, loop);
    // Any member may be handed to a command as a channel.
    if (payload->is_object()) {
        for (const auto& [key, value] : payload->items()) {
            test::TestCallEnvironment channels;
            CommandCall call = channels.call("test", "stream", *payload,
                                             BridgeResponder(loop, [](BridgeResponse) {}));
            if (auto channel = channelArgument(call, key)) {
                channel->send(value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
            }
        }
    }
    return 0;
}
