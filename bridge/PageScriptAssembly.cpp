// Page-script assembly from the embedded templates.
#include "bridge/PageScriptAssembly.h"

#include "bridge/PageScripts.h"
#include "bridge/ScriptTemplate.h"

namespace dovrel {

// Builds the ordered list of scripts that a web view's pages receive, by filling the slots of
// embedded templates with the values in the inputs. The init bundle is a template of templates:
// the pattern, pattern-switch and core scripts are rendered to text first and then handed to it
// through raw slots. The small functions below render the page scripts of single plugins, and
// their results can come back in through the list of plugin scripts. No state is kept between
// calls, so the output depends on the arguments and the embedded text.
std::vector<UserScript> assemblePageScripts(const std::string& bridgeScript,
                                            const PageScriptInputs& in) {
    std::vector<UserScript> scripts;
    auto add = [&](std::string source) {
        scripts.push_back(UserScript{std::move(source), true});
    };

    add(renderTemplate(embedded::kIpcScript,
                       {TemplateSlot::json("post_function", std::string(kIpcPostFunction))}));
    add(std::string(embedded::kMarkerScript));
    add(bridgeScript);
    add(renderTemplate(embedded::kMetadataScript,
                       {TemplateSlot::json("window_label", in.windowLabel),
                        TemplateSlot::json("webview_label", in.webviewLabel)}));

    // The value goes in as an object, so the default input gives {"pattern":"brownfield"} and not
    // a bare string.
    const std::string pattern =
        renderTemplate(embedded::kPatternScript,
                       {TemplateSlot::json("pattern", nlohmann::json{{"pattern", in.pattern}})});
    const std::string patternSwitch = renderTemplate(embedded::kPatternSwitchScript,
                                                     {TemplateSlot::json("isolation_origin", "")});
    const std::string core = renderTemplate(
        embedded::kCoreScript,
        {TemplateSlot::json("os_name", std::string(in.osName)),
         TemplateSlot::json("protocol_scheme", in.useHttpsScheme ? "https" : "http")});
    add(renderTemplate(
        embedded::kInitBundleScript,
        {TemplateSlot::raw("freeze_prototype",
                           in.freezePrototype ? "Object.freeze(Object.prototype)" : ""),
         TemplateSlot::raw("pattern_script", pattern),
         TemplateSlot::raw("ipc_script", patternSwitch), TemplateSlot::raw("core_script", core),
         TemplateSlot::raw("event_initialization_script", embedded::kEventInitializationScript)}));

    // The function wrapper keeps a plugin's top-level var and function declarations out of the
    // page's global scope.
    for (const std::string& plugin : in.pluginScripts) {
        add("(function () { " + plugin + " })();");
    }
    // Added without a wrapper, so top-level declarations in these scripts stay global.
    for (std::string_view api : in.globalApiScripts) {
        add(std::string(api));
    }
    return scripts;
}

} // namespace dovrel
