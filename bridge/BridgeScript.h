// Thread: any. The bridge's sender script, rendered once per launch with the OS name, the invoke
// key and the name of the frames' call function (empty: calls go by the custom scheme).
#pragma once

#include <string>
#include <string_view>

namespace dovrel {

std::string renderBridgeScript(std::string_view osName, std::string_view invokeKey,
                               std::string_view callFunction = {});

} // namespace dovrel
