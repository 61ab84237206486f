// Menu shortcuts written as text.
#include "menu/Accelerator.h"

#include <gtest/gtest.h>

namespace dovrel::menu {
namespace {

using A = KeyChord;

// On the Linux profile `CmdOrCtrl` and `CommandOrControl` give Control, while `Command` gives
// Super. Case and spaces around `+` do not matter, and a key without modifiers has the mask 0.
TEST(Accelerator, ModifiersAndKeysByNameCodeOrCharacter) {
    // A `+` in last place is the key itself, so `Ctrl++` gives Control and `Plus`.
    const std::tuple<std::string_view, std::uint8_t, std::string_view> cases[] = {
        {"CmdOrCtrl+Shift+Z", A::Control | A::Shift, "KeyZ"},
        {"ctrl+q", A::Control, "KeyQ"},
        {"Alt+F4", A::Alt, "F4"},
        {"Super+Digit1", A::Super, "Digit1"},
        {"Shift + Enter", A::Shift, "Enter"},
        {"F11", 0, "F11"},
        {"Control+-", A::Control, "Minus"},
        {"Ctrl++", A::Control, "Plus"},
        {"Option+Command+H", A::Alt | A::Super, "KeyH"},
        {"CommandOrControl+ArrowUp", A::Control, "ArrowUp"},
        {"Numpad5", 0, "Numpad5"},
    };
    for (const auto& [text, modifiers, key] : cases) {
        auto parsed = parseAccelerator(text, kLinuxProfile);
        // The text must have parsed before `*parsed` is read, so a failure ends the test here.
        ASSERT_TRUE(parsed) << text << ": " << parsed.error().description;
        EXPECT_EQ(*parsed, (KeyChord{modifiers, std::string(key)})) << text;
    }
    // Command-or-Control is Command on macOS.
    EXPECT_EQ(parseAccelerator("CmdOrCtrl+C", kMacOsProfile).value(), (KeyChord{A::Super, "KeyC"}));
}

TEST(Accelerator, UnrecognizedNamesAreRefusedWithTheirText) {
    // The error quotes the part that failed: `A` in `A+B`, since a key cannot stand before
    // another, and an empty name when the text ends in `+` or is empty.
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"Ctrl+Foo", "Foo"}, {"Hyper+K", "Hyper"}, {"Ctrl+Shift+", ""},
        {"F25", "F25"},      {"A+B", "A"},         {"", ""},
        {"Ctrl+F0", "F0"},
    };
    for (const auto& [text, name] : cases) {
        auto parsed = parseAccelerator(text, kLinuxProfile);
        ASSERT_FALSE(parsed) << text;
        EXPECT_EQ(parsed.error().description, "Couldn't recognize \"" + std::string(name) +
                                                  "\" as a valid Accelerator hotkey code")
            << text;
    }
}

} // namespace
} // namespace dovrel::menu
