// What a service's command handler receives for one page call.
#pragma once

#include <string>

namespace dovrel {

struct CommandCall {
    std::string plugin;  // "notification" of "plugin:notification|notify"
    std::string command; // "notify"
    std::string webviewLabel;
};

} // namespace dovrel
