// Thread: any. The scripts every page of a web view receives, in installation order, assembled once
// when the web view is created.
#pragma once

#include "platform/NativeWebView.h"

#include <string>
#include <string_view>
#include <vector>

namespace dovrel {

// The function every frame is given to post a message to the shell (the platform reports which
// frame called it); window.ipc.postMessage in the main frame goes through it.
inline constexpr std::string_view kIpcPostFunction = "__SHELL_IPC_POST__";
// The function every frame is given beside it to make a call and receive its answer, where the
// platform offers one: the sender's fastest carrier.
inline constexpr std::string_view kIpcCallFunction = "__SHELL_IPC_CALL__";

struct PageScriptInputs {
    std::string_view osName;
    std::string windowLabel;
    std::string webviewLabel;
    std::string pattern = "brownfield";
    bool freezePrototype = false;
    bool useHttpsScheme = false;
    std::vector<std::string> pluginScripts;         // the plugins' scripts, in list order
    std::vector<std::string_view> globalApiScripts; // empty when the global API is off
};

// Script 0 (window.ipc), the marker, the sender (`bridgeScript`, rendered at start-up), the
// metadata, the init bundle, the plugin scripts each wrapped in a function, then the global API.
std::vector<UserScript> assemblePageScripts(const std::string& bridgeScript,
                                            const PageScriptInputs& inputs);

} // namespace dovrel
