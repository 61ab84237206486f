// Template slots and the rendered bridge script.
#include "bridge/ScriptTemplate.h"

#include "bridge/BridgeScript.h"
#include "bridge/PageScripts.h"
#include "commands/notification/NotificationPlugin.h"
#include "platform/OsProfile.h"

#include <gtest/gtest.h>

namespace dovrel {
namespace {

TEST(ScriptTemplate, ValueSlotsBecomeJsonParseWithEscapedText) {
    struct Case {
        nlohmann::json value;
        std::string expected;
    };
    const Case cases[] = {
        {"macos", R"(JSON.parse('"macos"'))"},
        {"it's", R"(JSON.parse('"it\'s"'))"},
        {"a\\b", R"(JSON.parse('"a\\\\b"'))"},
        {"line\nbreak \"q\"", R"(JSON.parse('"line\\nbreak \\"q\\""'))"},
        {nlohmann::json{{"pattern", "brownfield"}}, R"(JSON.parse('{"pattern":"brownfield"}'))"},
        {false, "JSON.parse('false')"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(scriptValueExpression(c.value), c.expected) << c.value.dump();
    }
}

TEST(ScriptTemplate, ReplacesEveryOccurrenceOfEachSlot) {
    const std::string script = "a(__TEMPLATE_x__); b(__TEMPLATE_x__); __RAW_fn__; __RAW_fn__";
    EXPECT_EQ(renderTemplate(script, {TemplateSlot::json("x", 1), TemplateSlot::raw("fn", "f()")}),
              "a(JSON.parse('1')); b(JSON.parse('1')); f(); f()");
    // A slot that is not given stays as written; a slot given but absent changes nothing.
    EXPECT_EQ(renderTemplate("__TEMPLATE_y__", {TemplateSlot::json("x", 1)}), "__TEMPLATE_y__");
}

TEST(ScriptTemplate, FillsSlotsInTheGivenOrder) {
    // Text inserted by an earlier slot is seen by the later ones, and not the other way round.
    EXPECT_EQ(renderTemplate("__RAW_a__", {TemplateSlot::raw("a", "__TEMPLATE_b__"),
                                           TemplateSlot::json("b", "v")}),
              R"(JSON.parse('"v"'))");
    EXPECT_EQ(renderTemplate("__RAW_a__", {TemplateSlot::json("b", "v"),
                                           TemplateSlot::raw("a", "__TEMPLATE_b__")}),
              "__TEMPLATE_b__");
}

TEST(BridgeScript, CarriesTheOsNameFetchCommandAndKeyAsJsonStrings) {
    const std::string key = "0123456789abcdefghij";
    for (const OsProfile* os : {&kMacOsProfile, &kLinuxProfile}) {
        const std::string script = renderBridgeScript(os->osName, key);
        EXPECT_NE(script.find("const osName = JSON.parse('\"" + std::string(os->osName) + "\"')"),
                  std::string::npos);
        EXPECT_NE(script.find(R"(JSON.parse('"plugin:__SHELL_CHANNEL__|fetch"'))"),
                  std::string::npos);
        EXPECT_NE(script.find("const invokeKey = JSON.parse('\"" + key + "\"')"),
                  std::string::npos);
        // The encoding function is inserted verbatim, and no slot is left unfilled.
        EXPECT_NE(script.find(embedded::kProcessIpcMessageScript), std::string::npos);
        EXPECT_EQ(script.find("__TEMPLATE_"), std::string::npos);
        EXPECT_EQ(script.find("__RAW_"), std::string::npos);
    }
}

TEST(BridgeScript, EscapesKeysWithQuoteLikeCharacters) {
    // Z85 has no quote or backslash, but the rendering must not depend on that.
    const std::string script = renderBridgeScript("macos", "a'b\\c");
    EXPECT_NE(script.find(R"(JSON.parse('"a\'b\\\\c"'))"), std::string::npos);
}

TEST(NotificationScript, PlatformFlagIsTheBareLiteral) {
    const std::string script =
        prepareNotificationScript(embedded::kNotificationPolyfillScript, false);
    EXPECT_NE(script.find("const isWindows = false"), std::string::npos);
    EXPECT_EQ(prepareNotificationScript("x(__TEMPLATE_windows__, __TEMPLATE_windows__)", true),
              "x(true, true)");
}

TEST(PreparedTemplate, FillsEverySlotOnceWithTheValueAsItIs) {
    const PreparedTemplate t("f(__SLOT_b__, '__SLOT_a__', __SLOT_b__)\n\n", {"a", "b"});
    // A value that looks like a slot is not filled again; trailing white space is dropped.
    EXPECT_EQ(t.fill({"__SLOT_b__", "x'"}), "f(x', '__SLOT_b__', x')");
    EXPECT_EQ(t.fill({"", ""}), "f(, '', )");
    EXPECT_EQ(t.piece(0), "f(");
    EXPECT_EQ(t.piece(3), ")");
    EXPECT_EQ(PreparedTemplate("no slots", {}).fill({}), "no slots");
}

TEST(OsProfile, KeepsTheMacOsValues) {
    EXPECT_EQ(kMacOsProfile.osName, "macos");
    EXPECT_EQ(kMacOsProfile.shortcutModifier, "Command");
    EXPECT_EQ(kLinuxProfile.osName, "linux");
    EXPECT_EQ(kLinuxProfile.shortcutModifier, "Control");
}

} // namespace
} // namespace dovrel
