// The predefined menu items per operating system.
#include "menu/PredefinedItems.h"

#include <gtest/gtest.h>

namespace dovrel::menu {
namespace {

// A row fixes an item's title, shortcut, and the selector it sends. An empty shortcut, as for
// Maximize and About, means the item has none.
TEST(PredefinedItems, KeepTheMacOsCatalogue) {
    struct Case {
        PredefinedItem item;
        const char* title;
        const char* shortcut;
        const char* action;
    };
    const Case cases[] = {
        {PredefinedItem::Copy, "Copy", "Command+C", "copy:"},
        {PredefinedItem::SelectAll, "Select All", "Command+A", "selectAll:"},
        {PredefinedItem::Redo, "Redo", "Shift+Command+Z", "redo:"},
        {PredefinedItem::Maximize, "Zoom", "", "performZoom:"},
        {PredefinedItem::Fullscreen, "Toggle Full Screen", "Control+Command+F",
         "toggleFullScreen:"},
        {PredefinedItem::Hide, "Hide Dovrel", "Command+H", "hide:"},
        {PredefinedItem::HideOthers, "Hide Others", "Option+Command+H", "hideOtherApplications:"},
        {PredefinedItem::CloseWindow, "Close Window", "Command+W", "performClose:"},
        {PredefinedItem::Quit, "Quit Dovrel", "Command+Q", "terminate:"},
        {PredefinedItem::About, "About Dovrel", "", "orderFrontStandardAboutPanel:"},
    };
    for (const Case& c : cases) {
        // The result can be empty, so it is asserted before it is dereferenced; a missing item
        // ends the test at that row.
        const auto item = realisation(c.item, kMacOsProfile);
        ASSERT_TRUE(item) << c.title;
        // The application's name is added only to titles that carry it: Hide becomes "Hide
        // Dovrel", while Hide Others stays as it is.
        EXPECT_EQ(titleOf(*item, "Dovrel"), c.title);
        EXPECT_EQ(item->shortcut, c.shortcut) << c.title;
        EXPECT_EQ(item->selector, c.action) << c.title;
    }
    // Without an application name the title is the bare first word.
    EXPECT_EQ(titleOf(*realisation(PredefinedItem::Quit, kMacOsProfile), ""), "Quit");
}

TEST(PredefinedItems, LinuxUsesControlAndF11AndLeavesOutWhatHasNoMeaningThere) {
    const auto copy = realisation(PredefinedItem::Copy, kLinuxProfile);
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->shortcut, "Control+C");
    EXPECT_EQ(copy->action, StandardAction::Copy); // the web view's editing command
    // On Linux the selector is empty, and the action alone says what the item does.
    EXPECT_EQ(copy->selector, "");
    EXPECT_EQ(realisation(PredefinedItem::Fullscreen, kLinuxProfile)->shortcut, "F11");
    EXPECT_EQ(realisation(PredefinedItem::Redo, kLinuxProfile)->shortcut, "Shift+Control+Z");
    EXPECT_EQ(realisation(PredefinedItem::Quit, kLinuxProfile)->action, StandardAction::Quit);
    for (PredefinedItem absent :
         {PredefinedItem::Hide, PredefinedItem::HideOthers, PredefinedItem::ShowAll,
          PredefinedItem::Services, PredefinedItem::BringAllToFront}) {
        // Both profiles are asked, so an item that was missing everywhere would fail here too, not
        // pass as left out on Linux.
        EXPECT_FALSE(realisation(absent, kLinuxProfile)) << int(absent);
        EXPECT_TRUE(realisation(absent, kMacOsProfile)) << int(absent);
    }
    // The ampersand marks the letter after it as the mnemonic; only the marker goes, the letter
    // stays.
    EXPECT_EQ(withoutMnemonics("Cu&t"), "Cut");
}

} // namespace
} // namespace dovrel::menu
