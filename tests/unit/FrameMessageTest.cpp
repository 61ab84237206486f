// The frame-message codec between the web process extension and the UI process: what it writes
// reads back unchanged, and bytes that are not a message are refused, never read past their end.
#include "platform/FrameMessage.h"

#include <gtest/gtest.h>

namespace dovrel {
namespace {

TEST(FrameMessageTest, WhatIsWrittenReadsBackWhateverTheBodyHolds) {
    using namespace std::string_literals;
    const std::vector<FrameMessage> messages = {
        {"https://dovrel.com/desktop", R"({"cmd":"plugin:app|name"})"},
        {"about:srcdoc", ""},
        {"https://dovrel.com/a:b", "12:not a length\0with a NUL and \xff bytes"s},
        {std::string(5000, 'u'), std::string(70000, ':')},
    };
    for (const FrameMessage& message : messages) {
        const std::string bytes = encodeFrameMessage(message.frameUrl, message.body);
        EXPECT_EQ(decodeFrameMessage(bytes), message) << bytes.substr(0, 40);
    }
    EXPECT_EQ(encodeFrameMessage("about:blank", "x"), "11:about:blankx");
}

TEST(FrameMessageTest, BytesThatAreNotAMessageAreRefused) {
    const std::string noLength = "frame message: no length before ':'";
    const std::string notDecimal = "frame message: the length is not a decimal number";
    const std::string pastEnd = "frame message: the length runs past the end";
    const struct {
        std::string bytes;
        std::string error;
    } cases[] = {
        {"", noLength},
        {"https://dovrel.com/desktop{}", notDecimal},
        {"{}", noLength},
        {":https://x", noLength},
        {"12345678901:x", noLength}, // longer than any length a message can have
        {"012:https://a.b/", "frame message: the length has leading zeros"},
        {"+5:about:", notDecimal},
        {"-1:x", notDecimal},
        {"1x:ab", notDecimal},
        {"12:about:blank", pastEnd}, // "about:blank" is 11 bytes
        {"4294967296:x", pastEnd},
        {"0:{}", "frame message: no frame URL"},
    };
    for (const auto& c : cases) {
        auto decoded = decodeFrameMessage(c.bytes);
        ASSERT_FALSE(decoded) << c.bytes;
        EXPECT_EQ(decoded.error().description, c.error) << c.bytes;
    }
}

TEST(FrameMessageTest, ExtensionSettingsNeedABuildIdAndAFunctionName) {
    const WebExtensionSettings settings{"0123abcd", "__SHELL_IPC_POST__"};
    EXPECT_EQ(decodeWebExtensionSettings(encodeWebExtensionSettings(settings)), settings);
    for (const std::string bytes : {"0:__SHELL_IPC_POST__", "8:0123abcd", "", "8:0123"}) {
        EXPECT_FALSE(decodeWebExtensionSettings(bytes)) << bytes;
    }
}

} // namespace
} // namespace dovrel
