// The echo plugin.
#include "tests/support/EchoPlugin.h"

#include "bridge/CommandArguments.h"

namespace dovrel::test {

const std::vector<std::string>& echoPluginCommands() {
    static const std::vector<std::string> commands = {"plugin:test|echo", "plugin:test|bytes"};
    return commands;
}

Service makeEchoPlugin() {
    return Service{.name = "test", .handle = [](CommandCall& call) {
                       if (call.command == "echo") {
                           if (const auto* bytes = std::get_if<Bytes>(&call.payload)) {
                               call.respondRaw(*bytes);
                           } else {
                               call.respond(std::get<nlohmann::json>(call.payload));
                           }
                           return true;
                       }
                       if (call.command == "bytes") {
                           auto size = argument<std::uint32_t>(call, "size");
                           if (!size) {
                               call.respond(std::unexpected(size.error()));
                               return true;
                           }
                           Bytes bytes(*size);
                           for (std::size_t i = 0; i < bytes.size(); ++i) {
                               bytes[i] = std::uint8_t(i & 0xFF);
                           }
                           call.respondRaw(std::move(bytes));
                           return true;
                       }
                       return false;
                   }};
}

} // namespace dovrel::test
