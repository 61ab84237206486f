// The live menu model: the default menu in its build order, children, cycles and kinds.
#include "menu/MenuTree.h"

#include "menu/MenuIds.h"
#include "menu/ShownMenus.h"
#include "platform/headless/HeadlessMenuSystem.h"
#include "platform/headless/HeadlessWindowSystem.h"

#include <gtest/gtest.h>

namespace dovrel::menu {
namespace {

std::vector<std::string> titles(const std::vector<MenuNode::Ptr>& items, const OsProfile& os) {
    std::vector<std::string> out;
    for (const MenuNode::Ptr& item : items) {
        if (item->kind() == Kind::Predefined) {
            out.push_back(titleOf(*realisation(item->predefined(), os), "Dovrel"));
        } else {
            out.push_back(item->text());
        }
    }
    return out;
}

TEST(MenuTree, TheDefaultMenuIsBuiltInItsOrderAndRealisedPerSystem) {
    MenuNodes nodes;
    auto menu = buildDefaultMenu(nodes, "Dovrel", "0.1.0");
    ASSERT_EQ(menu->kind(), Kind::Menu);
    const auto& bar = menu->children();
    EXPECT_EQ(titles(bar, kMacOsProfile),
              (std::vector<std::string>{"Dovrel", "File", "Edit", "View", "Window", "Help"}));
    EXPECT_EQ(bar[4]->id(), kWindowMenuId);
    EXPECT_EQ(bar[5]->id(), kHelpMenuId);
    EXPECT_TRUE(bar[5]->children().empty());

    // Generated ids follow the build order: Window's items first, then the application menu…
    const std::uint64_t first = std::stoull(bar[4]->children()[0]->id());
    auto idAt = [&](const MenuNode::Ptr& node) {
        return std::stoull(node->id()) - first;
    };
    EXPECT_EQ(idAt(bar[4]->children()[3]), 3u);  // Window ▸ Close Window
    EXPECT_EQ(idAt(bar[0]->children()[0]), 4u);  // About
    EXPECT_EQ(idAt(bar[0]->children()[7]), 11u); // Quit
    EXPECT_EQ(idAt(bar[0]), 12u);                // the application submenu itself
    EXPECT_EQ(idAt(bar[1]), 14u);                // File
    EXPECT_EQ(idAt(bar[2]), 22u);                // Edit
    EXPECT_EQ(idAt(bar[3]), 24u);                // View
    EXPECT_EQ(idAt(menu), 25u);

    EXPECT_EQ(titles(bar[0]->children(), kMacOsProfile),
              (std::vector<std::string>{"About Dovrel", "", "Services", "", "Hide Dovrel",
                                        "Hide Others", "", "Quit Dovrel"}));
    // Linux leaves out what means nothing there, and the separators that leaves.
    EXPECT_EQ(titles(realisedChildren(*bar[0], kLinuxProfile), kLinuxProfile),
              (std::vector<std::string>{"About Dovrel", "", "Quit Dovrel"}));
    EXPECT_EQ(titles(realisedChildren(*bar[2], kLinuxProfile), kLinuxProfile),
              (std::vector<std::string>{"Undo", "Redo", "", "Cut", "Copy", "Paste", "Select All"}));
    ASSERT_TRUE(bar[0]->children()[0]->about());
    EXPECT_EQ(bar[0]->children()[0]->about()->version, "0.1.0");
    EXPECT_FALSE(bar[0]->children()[0]->about()->copyright);
}

TEST(MenuTree, ChildrenCyclesAndStrangers) {
    MenuNodes nodes;
    auto outer = nodes.make(Kind::Submenu);
    auto inner = nodes.make(Kind::Submenu, "inner");
    auto item = nodes.make(Kind::MenuItem, "item");
    ASSERT_TRUE(outer->insert(0, {inner}));
    ASSERT_TRUE(inner->insert(0, {item}));
    EXPECT_EQ(outer->find("item"), item);
    EXPECT_EQ(outer->find("none"), nullptr);

    EXPECT_EQ(inner->insert(0, {outer}).error().description, kCycleMessage);
    EXPECT_EQ(outer->insert(0, {outer}).error().description, kCycleMessage);
    EXPECT_EQ(outer->remove(*item).error().description, kNotChildMessage); // a grandchild
    EXPECT_EQ(outer->removeAt(5), nullptr);
    EXPECT_EQ(outer->removeAt(0), inner);
    EXPECT_TRUE(outer->children().empty());

    // Insert clamps to the end and keeps the given order.
    auto a = nodes.make(Kind::MenuItem);
    auto b = nodes.make(Kind::MenuItem);
    ASSERT_TRUE(outer->insert(9, {a, b}));
    ASSERT_TRUE(outer->insert(1, {item}));
    EXPECT_EQ(outer->children(), (std::vector<MenuNode::Ptr>{a, item, b}));

    EXPECT_EQ(kindFromName("Check"), Kind::Check);
    EXPECT_EQ(kindFromName("check"), std::nullopt);
    EXPECT_EQ(kindName(Kind::Predefined), "Predefined");

    EXPECT_EQ(a->setAccelerator("Ctrl+Nope", kLinuxProfile).error().description,
              "Couldn't recognize \"Nope\" as a valid Accelerator hotkey code");
    EXPECT_FALSE(a->accelerator());
    ASSERT_TRUE(a->setAccelerator("CmdOrCtrl+K", kLinuxProfile));
    EXPECT_EQ(a->accelerator(), "CmdOrCtrl+K");
}

// What a page's menus cost is their size: never the number of paths through a shared submenu,
// nor a recursion as deep as a chain is long.
TEST(MenuTree, SharedWideAndDeepTreesCostTheirSize) {
    MenuNodes nodes;
    // Forty levels, each holding the next one twice (2^40 paths through 41 nodes), then an item.
    auto top = nodes.make(Kind::Menu);
    MenuNode::Ptr level = top;
    for (int i = 0; i < 40; ++i) {
        auto next = nodes.make(Kind::Submenu);
        ASSERT_TRUE(level->insert(0, {next, next}));
        level = next;
    }
    auto trailing = nodes.make(Kind::MenuItem);
    int clicks = 0;
    trailing->setClickHandler([&clicks](const std::string&) { ++clicks; });
    ASSERT_TRUE(top->insert(2, {trailing}));
    HeadlessMenuSystem system;
    ShownMenus shown(system, kLinuxProfile, "Dovrel");
    shown.setApplicationMenu(top);
    shown.onMenuEntryActivated(trailing->serial(), false);
    EXPECT_EQ(clicks, 1);

    // A hundred thousand references to a large submenu: refused at once, nothing inserted.
    auto large = nodes.make(Kind::Submenu);
    std::vector<MenuNode::Ptr> items;
    for (std::size_t i = 0; i < kMaxMenuChildren; ++i) {
        items.push_back(nodes.make(Kind::MenuItem));
    }
    ASSERT_TRUE(large->insert(0, items));
    auto holder = nodes.make(Kind::Submenu);
    EXPECT_EQ(holder->insert(0, std::vector<MenuNode::Ptr>(100'000, large)).error().description,
              kTooManyChildrenMessage);
    EXPECT_TRUE(holder->children().empty());
    EXPECT_EQ(large->insert(0, {nodes.make(Kind::MenuItem)}).error().description,
              kTooManyChildrenMessage);

    // One item held 4096 times by each of 128 menus: each menu is one holder of it, counted, so
    // letting the menus go costs what they hold (one search and erase per place held took
    // minutes here).
    {
        auto item = nodes.make(Kind::MenuItem);
        std::vector<MenuNode::Ptr> menus;
        for (int m = 0; m < 128; ++m) {
            menus.push_back(nodes.make(Kind::Menu));
            ASSERT_TRUE(menus.back()->insert(0, std::vector<MenuNode::Ptr>(4096, item)));
        }
        ASSERT_EQ(item->holders().size(), 128u);
        EXPECT_EQ(item->holders().at(menus.front().get()), 4096u);
        ASSERT_TRUE(menus.front()->remove(*item));
        EXPECT_EQ(item->holders().at(menus.front().get()), 4095u);
        menus.clear();
        EXPECT_TRUE(item->holders().empty());
    }

    // A chain of 64 levels, built from the top down; a 65th is refused, however it comes.
    const std::size_t before = nodes.live();
    {
        auto chainTop = nodes.make(Kind::Menu);
        MenuNode::Ptr end = chainTop;
        for (std::size_t i = 1; i < kMaxMenuLevels; ++i) {
            auto next = nodes.make(Kind::Submenu);
            ASSERT_TRUE(end->insert(0, {next})) << i;
            end = next;
        }
        EXPECT_EQ(end->insert(0, {nodes.make(Kind::MenuItem)}).error().description,
                  kTooDeepMessage);
        auto above = nodes.make(Kind::Submenu);
        EXPECT_EQ(above->insert(0, {chainTop}).error().description, kTooDeepMessage);
        // Removing a level makes room again.
        ASSERT_TRUE(chainTop->removeAt(0));
        EXPECT_TRUE(chainTop->insert(0, {nodes.make(Kind::MenuItem)}));
    }
    EXPECT_EQ(nodes.live(), before);
}

// A headless menu system that counts how often the shown menus consult it about a change.
class CountingMenuSystem final : public MenuSystem {
public:
    void setObserver(MenuObserver* observer) override { shown.setObserver(observer); }
    Result<void> setMenuBar(NativeWindow& window, const std::optional<MenuEntry>& bar) override {
        return shown.setMenuBar(window, bar);
    }
    Result<void> popup(const MenuEntry& menu, NativeWindow& window,
                       std::optional<LogicalPosition> at) override {
        return shown.popup(menu, window, at);
    }
    bool shows(NodeSerial serial) const override {
        ++consulted;
        return shown.shows(serial);
    }
    void update(const MenuEntry& entry) override {
        ++consulted;
        shown.update(entry);
    }
    void replaceChildren(NodeSerial serial, const std::vector<MenuEntry>& children) override {
        ++consulted;
        shown.replaceChildren(serial, children);
    }

    HeadlessMenuSystem shown;
    mutable int consulted = 0;
};

struct NoWindowObserver final : WindowObserver {
    void onCloseRequested(NativeWindow&) override {}
    void onDestroyed(NativeWindow&) override {}
};

// Two applications in one process, each with a window showing its own menu.
TEST(MenuTree, EachShownMenuFollowsTheNodesItShowsAndNoOthers) {
    MenuNodes nodes;
    HeadlessWindowSystem windows;
    NoWindowObserver observer;
    WindowOptions options;
    options.label = "first";
    auto first = windows.createWindow(options, observer);
    options.label = "second";
    auto second = windows.createWindow(options, observer);
    ASSERT_TRUE(first && second);
    CountingMenuSystem firstSystem, secondSystem;
    auto firstApp = std::make_unique<ShownMenus>(firstSystem, kLinuxProfile, "First");
    ShownMenus secondApp(secondSystem, kLinuxProfile, "Second");
    firstApp->attachWindow(**first);
    secondApp.attachWindow(**second);

    auto item = nodes.make(Kind::MenuItem, "item");
    auto submenu = nodes.make(Kind::Submenu);
    ASSERT_TRUE(submenu->insert(0, {item}));
    // Past what a menu shows: an item after kMaxShownEntries others.
    auto hidden = nodes.make(Kind::MenuItem);
    std::vector<MenuNode::Ptr> many(kMaxShownEntries, nodes.make(Kind::MenuItem));
    many.push_back(hidden);
    auto wide = nodes.make(Kind::Submenu);
    ASSERT_TRUE(wide->insert(0, many));
    auto menu = nodes.make(Kind::Menu);
    ASSERT_TRUE(menu->insert(0, {submenu, wide}));
    firstApp->setApplicationMenu(menu);
    secondApp.setApplicationMenu(nodes.make(Kind::Menu));

    // A shown item's change reaches its own application's menu, and only that one.
    firstSystem.consulted = secondSystem.consulted = 0;
    item->setText("Renamed");
    EXPECT_EQ(firstSystem.shown.menuBar("first")->children[0].children[0].text, "Renamed");
    EXPECT_GT(firstSystem.consulted, 0);
    EXPECT_EQ(secondSystem.consulted, 0);

    // Nodes no menu shows are followed by no one: past the shown entries, or taken out.
    firstSystem.consulted = 0;
    hidden->setText("Never shown");
    EXPECT_EQ(firstSystem.consulted, 0);
    ASSERT_TRUE(menu->remove(*submenu));
    firstSystem.consulted = 0;
    item->setText("Off screen");
    submenu->setEnabled(false);
    EXPECT_EQ(firstSystem.consulted, 0);

    // Put back, it is followed again; shown in a pop-up as well, still once per change.
    ASSERT_TRUE(menu->insert(0, {submenu}));
    ASSERT_TRUE(firstApp->popup(submenu, **first, std::nullopt));
    firstSystem.consulted = 0;
    item->setText("Back");
    EXPECT_EQ(firstSystem.shown.menuBar("first")->children[0].children[0].text, "Back");
    EXPECT_EQ(firstSystem.shown.popups().back().menu.children[0].text, "Back");
    EXPECT_EQ(firstSystem.consulted, 2); // is it shown, and its update

    // Nodes and menus may go in either order.
    ASSERT_TRUE(menu->remove(*wide));
    wide.reset();
    hidden.reset();
    firstApp.reset();
    firstSystem.consulted = 0;
    item->setText("After its menu");
    EXPECT_EQ(firstSystem.consulted, 0);
}

} // namespace
} // namespace dovrel::menu
