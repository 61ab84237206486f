// The bridge's sender script, rendered once per launch with the OS name and the invoke key.
#pragma once

#include <string>
#include <string_view>

namespace dovrel {

// The command pages use to fetch parked channel data.
inline constexpr std::string_view kFetchChannelDataCommand = "plugin:__SHELL_CHANNEL__|fetch";

std::string renderBridgeScript(std::string_view osName, std::string_view invokeKey);

} // namespace dovrel
