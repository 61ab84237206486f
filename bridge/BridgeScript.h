// Thread: any. The bridge's sender script, rendered once per launch with the OS name and the invoke
// key.
#pragma once

#include <string>
#include <string_view>

namespace dovrel {

std::string renderBridgeScript(std::string_view osName, std::string_view invokeKey);

} // namespace dovrel
