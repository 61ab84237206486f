// The `webview` plugin: the page reads its web views' places and sizes. Every command runs and
// reads on the UI thread. Also the page's print function.
#include "commands/webview/WebviewPlugin.h"

#include "bridge/CommandArguments.h"
#include "bridge/PageScripts.h"
#include "bridge/PluginDependencies.h"
#include "bridge/ScriptTemplate.h"
#include "bridge/UiAnswer.h"
#include "bridge/WindowRegistry.h"
#include "commands/window/Monitors.h"

namespace dovrel {
namespace {

using Answer = Result<nlohmann::ordered_json>;
using Ordered = nlohmann::ordered_json;

} // namespace

std::string printScript() {
    return std::string(embedded::kPrintScript);
}

Plugin makeWebviewPlugin(const PluginDependencies& dependencies) {
    UiHandOff& ui = dependencies.ui;
    WindowRegistry& windows = dependencies.windows;

    // A command on the selected web view (absent, null or empty `label`: the caller).
    auto onWebview = [&ui, &windows](auto read) {
        return [&ui, &windows, read](CommandCall& call) {
            auto label = optionalArgument<std::string>(call, "label");
            if (!label) {
                call.respond(std::unexpected(label.error()));
                return;
            }
            const std::string target = label->value_or("").empty() ? call.page.webview : **label;
            answerOnUiThread(ui, call, [&windows, read, target](const CommandCall&) -> Answer {
                NativeWebView* view = windows.webview(target);
                if (view == nullptr) {
                    return fail("webview not found");
                }
                return read(*view);
            });
        };
    };
    auto all = [&ui, &windows](CommandCall& call) {
        answerOnUiThread(ui, call, [&windows](const CommandCall&) -> Answer {
            Ordered references = Ordered::array();
            for (const std::string& label : windows.labels()) {
                if (NativeWebView* view = windows.webview(label)) {
                    references.push_back({{"windowLabel", label}, {"label", view->label()}});
                }
            }
            return references;
        });
    };
    return Plugin{.name = "webview",
                  .pageScript = printScript(),
                  .commands = {
                      // Read on the UI thread, where the web views live, from the start.
                      {"get_all_webviews", Runs::OnUiThread, all},
                      {"webview_position", Runs::OnUiThread, onWebview([](NativeWebView& view) {
                           return positionJson(view.position());
                       })},
                      {"webview_size", Runs::OnUiThread,
                       onWebview([](NativeWebView& view) { return sizeJson(view.size()); })},
                  }};
}

} // namespace dovrel
