// Thread: any. The bridge's page scripts, embedded into the binary from bridge/scripts/ at build
// time.
#pragma once

#include <string_view>

namespace dovrel::embedded {

extern const std::string_view kIpcScript;                 // ipc.js: script 0, window.ipc
extern const std::string_view kMarkerScript;              // marker.js
extern const std::string_view kSenderScript;              // sender.js
extern const std::string_view kProcessIpcMessageScript;   // process-ipc-message.js
extern const std::string_view kMetadataScript;            // metadata.js
extern const std::string_view kInitBundleScript;          // init.js
extern const std::string_view kPatternScript;             // pattern.js
extern const std::string_view kPatternSwitchScript;       // pattern-switch.js
extern const std::string_view kCoreScript;                // core.js
extern const std::string_view kEventInitializationScript; // event-initialization.js
extern const std::string_view kPathPluginScript;          // path-plugin.js
extern const std::string_view kEventPluginScript;         // event-plugin.js
extern const std::string_view kUnregisterListenerScript;  // unregister-listener.js
extern const std::string_view kDragRegionScript;          // drag-region.js
extern const std::string_view kPrintScript;               // print.js
extern const std::string_view kGlobalApiCoreScript;       // global-api-core.js
// Templates of the scripts made per call, event or message (see PreparedTemplate).
extern const std::string_view kListenScript;         // listen.js
extern const std::string_view kEventDeliveryScript;  // event-delivery.js
extern const std::string_view kCallbackCallScript;   // callback-call.js
extern const std::string_view kBatchScript;          // batch.js
extern const std::string_view kChannelFetchScript;   // channel-fetch.js
extern const std::string_view kChannelMessageScript; // channel-message.js
extern const std::string_view kChannelBytesScript;   // channel-bytes.js
extern const std::string_view kChannelEndScript;     // channel-end.js

} // namespace dovrel::embedded
