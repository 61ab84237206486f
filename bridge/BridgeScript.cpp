// Renders the sender script: encoding function, OS name, channel fetch command, invoke key, call
// function.
#include "bridge/BridgeScript.h"

#include "bridge/Channel.h"
#include "bridge/PageScripts.h"
#include "bridge/ScriptTemplate.h"

namespace dovrel {

// Fills the embedded sender template for one launch, with every value except the encoding function
// going in as JSON.
std::string renderBridgeScript(std::string_view osName, std::string_view invokeKey,
                               std::string_view callFunction) {
    // The encoding function is script code, so it goes in raw; as JSON it would become a quoted
    // string. An empty `callFunction` becomes JSON null rather than "", which keeps "no call
    // function" distinct from a name.
    return renderTemplate(
        embedded::kSenderScript,
        {TemplateSlot::raw("process_ipc_message_fn", embedded::kProcessIpcMessageScript),
         TemplateSlot::json("os_name", std::string(osName)),
         TemplateSlot::json("fetch_channel_data_command", std::string(kChannelFetchCommand)),
         TemplateSlot::json("invoke_key", std::string(invokeKey)),
         TemplateSlot::json("call_function", callFunction.empty()
                                                 ? nlohmann::json()
                                                 : nlohmann::json(std::string(callFunction)))});
}

} // namespace dovrel
