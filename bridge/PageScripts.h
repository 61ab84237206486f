// The bridge's page scripts, embedded into the binary from bridge/scripts/ at build time.
#pragma once

#include <string_view>

namespace dovrel::embedded {

extern const std::string_view kSenderScript;            // sender.js
extern const std::string_view kProcessIpcMessageScript; // process-ipc-message.js
extern const std::string_view kGlobalApiCoreScript;     // global-api-core.js

} // namespace dovrel::embedded
