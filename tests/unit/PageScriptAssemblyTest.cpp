// The page scripts a web view receives: order, wrapping and filled slots.
#include "bridge/PageScriptAssembly.h"

#include "bridge/BridgeScript.h"
#include "bridge/PageScripts.h"
#include "commands/event/EventPlugin.h"
#include "commands/path/PathPlugin.h"
#include "commands/webview/WebviewPlugin.h"
#include "commands/window/WindowPlugin.h"

#include <gtest/gtest.h>

namespace dovrel {
namespace {

// Fills the inputs, passes them with a rendered sender to assemblePageScripts and checks the
// result by index. Places 0 to 4 hold the fixed scripts, 5 to 9 the plugin scripts in the order
// given, and 10 and 11 the global API scripts. A change in this order moves the indexes used
// below.
TEST(PageScriptAssembly, InstallsTheScriptsInOrderEachOnItsOwn) {
    PageScriptInputs inputs;
    inputs.osName = "macos";
    inputs.windowLabel = "main";
    inputs.webviewLabel = "main";
    inputs.pluginScripts = {"notify()", pathPluginScript(), eventPluginScript(),
                            dragRegionScript("macos"), printScript()};
    inputs.globalApiScripts = {embedded::kGlobalApiCoreScript, "notificationApi()"};
    // The sender is rendered outside the assembly and handed over as text, so the test can expect
    // it unchanged at index 2.
    const std::string sender = renderBridgeScript("macos", "0123456789abcdefghij");
    const auto scripts = assemblePageScripts(sender, inputs);

    // Five fixed, five plugin and two global API scripts make twelve. This has to be an ASSERT,
    // since the lines below index up to 11.
    ASSERT_EQ(scripts.size(), 12u);
    // window.ipc posts through the function the platform gives every frame.
    EXPECT_NE(scripts[0].source.find(R"(window[JSON.parse('"__SHELL_IPC_POST__"')])"),
              std::string::npos)
        << scripts[0].source;
    EXPECT_EQ(scripts[0].source.find("__TEMPLATE_"), std::string::npos);
    EXPECT_EQ(scripts[1].source, embedded::kMarkerScript);
    EXPECT_EQ(scripts[2].source, sender);
    EXPECT_NE(scripts[3].source.find(R"(label: JSON.parse('"main"'))"), std::string::npos);
    // The init bundle holds, in order, the pattern, the switch, the core and event delivery.
    const std::string& init = scripts[4].source;
    // These are offsets into one string, so comparing them shows the order in which the parts run.
    const std::size_t pattern = init.find("__SHELL_PATTERN__', {");
    const std::size_t sw = init.find("defineProperty(internals, 'ipc'");
    const std::size_t core = init.find("'invoke'");
    const std::size_t delivery = init.find("__internal_unstable_listeners_function_id__");
    EXPECT_TRUE(pattern < sw && sw < core && core < delivery);
    // The pattern reaches the script as JSON text inside JSON.parse, not as a bare object literal.
    // Freezing was not asked for in these inputs, so the freeze call must be absent.
    EXPECT_NE(init.find(R"(JSON.parse('{"pattern":"brownfield"}'))"), std::string::npos);
    EXPECT_EQ(init.find("Object.freeze(Object.prototype)"), std::string::npos);
    // Each plugin script is wrapped in a function of its own, which keeps its top-level
    // declarations from meeting those of another script. The global API scripts at 10 and 11 are
    // expected without that wrapper.
    EXPECT_EQ(scripts[5].source, "(function () { notify() })();");
    EXPECT_NE(scripts[6].source.find(R"(sep: JSON.parse('"/"'), delimiter: JSON.parse('":"'))"),
              std::string::npos);
    EXPECT_TRUE(scripts[7].source.starts_with("(function () { "));
    EXPECT_NE(scripts[8].source.find(R"(const osName = JSON.parse('"macos"'))"), std::string::npos);
    EXPECT_NE(scripts[9].source.find("plugin:webview|print"), std::string::npos);
    EXPECT_EQ(scripts[10].source, embedded::kGlobalApiCoreScript);
    EXPECT_EQ(scripts[11].source, "notificationApi()");
    // Applies to every script, whichever part it came from: it runs in the main frame only and no
    // slot marker is left unfilled. A failure prints the first 80 characters to show which script
    // it was.
    for (const UserScript& script : scripts) {
        EXPECT_TRUE(script.mainFrameOnly);
        EXPECT_EQ(script.source.find("__TEMPLATE_"), std::string::npos)
            << script.source.substr(0, 80);
        EXPECT_EQ(script.source.find("__RAW_"), std::string::npos) << script.source.substr(0, 80);
    }
}

// Without plugin or global API scripts just the five fixed ones remain, so the init bundle is the
// last, at index 4. The freeze call, the https scheme and the system name must all have reached
// it.
TEST(PageScriptAssembly, FreezesThePrototypeOnlyWhenAsked) {
    PageScriptInputs inputs;
    inputs.osName = "linux";
    inputs.freezePrototype = true;
    inputs.useHttpsScheme = true;
    const auto scripts = assemblePageScripts("sender()", inputs);
    ASSERT_EQ(scripts.size(), 5u);
    EXPECT_NE(scripts[4].source.find("Object.freeze(Object.prototype)"), std::string::npos);
    EXPECT_NE(scripts[4].source.find(R"(JSON.parse('"https"'))"), std::string::npos);
    EXPECT_NE(scripts[4].source.find(R"(JSON.parse('"linux"'))"), std::string::npos);
}

} // namespace
} // namespace dovrel
