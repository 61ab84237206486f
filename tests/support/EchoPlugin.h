// A plugin for tests and benchmarks: `echo` answers its payload (JSON, or raw bytes as raw
// bytes), `bytes` answers `size` raw bytes, `stream` sends `messages` on the channel `onEvent`,
// `flood` sends `count` generated messages on it, `later` answers `value` after `ms`,
// `headers` answers the request's headers.
// Granted only in contexts built for tests.
#pragma once

#include "bridge/Plugin.h"

#include <string>
#include <vector>

namespace dovrel::test {

Plugin makeEchoPlugin(const PluginDependencies& dependencies);
const std::vector<std::string>& echoPluginCommands();

} // namespace dovrel::test
