// The menu plugin on the headless backend: objects held by id, the kind and id rules, items lists
// mixing references and payloads, the application menu's exchange, changes reaching a shown
// menu, and clicks over the item's channel.
#include "commands/image/ImagePlugin.h"
#include "commands/menu/MenuPayloads.h"
#include "commands/menu/MenuPlugin.h"
#include "tests/support/TestPluginHost.h"

#include <gtest/gtest.h>

namespace dovrel {
namespace {

using nlohmann::json;

// The fixture runs the menu plugin's commands as the page in window "main" would, and reads the
// results both from the answers and from what the headless menu system shows. It is itself the
// observer of the window it creates. Each test gets a new fixture, so ids, live nodes and the
// start-up menu begin afresh.
class MenuCommandsTest : public ::testing::Test, WindowObserver {
protected:
    MenuCommandsTest() {
        WindowOptions options;
        options.label = "main";
        options.title = "Dovrel";
        auto window = host.platform.windowSystem.createWindow(options, *this);
        // The window made above takes over the label "main", so the label is given up before it is
        // added again.
        host.windows.remove("main");
        host.windows.add("main", AppWindow{std::move(*window), nullptr});
        // Commands run as host.page, which has to name the page of the window just added. So the
        // instance is copied after the exchange and before the document is opened.
        host.page.instance = host.windows.currentPage("main").instance;
        host.openDocument();
        // The start-up menu is in place before the window is attached, so bar() has something to
        // show from the first line of every test.
        host.menus.setApplicationMenu(menu::buildDefaultMenu(host.menuNodes, "Dovrel", "0.1.0"));
        host.menus.attachWindow(*host.windows.window("main"));
    }
    // No test here looks at window events, so both callbacks do nothing.
    void onCloseRequested(NativeWindow&) override {}
    void onDestroyed(NativeWindow&) override {}

    // Success and failure both come back as JSON. A refusal is an object with an "error" key, a
    // new object is an array, and a command with nothing to tell answers null; the tests tell them
    // apart by is_array and is_object.
    json run(const std::string& command, json payload = json::object()) {
        return json::parse(host.answerText(plugin, command, std::move(payload)));
    }
    // [rid, id] of a new object.
    json make(const std::string& kind, json options, json extra = json::object()) {
        extra["kind"] = kind;
        extra["options"] = std::move(options);
        return run("new", extra);
    }
    // Only the first element of the object is used, so a [rid, id] pair and a [rid, id, kind]
    // triple from `items` or `get` both work. The kind is passed separately, which lets a test
    // name a wrong one on purpose.
    json on(const json& object, const std::string& kind, const std::string& command,
            json payload = json::object()) {
        payload["rid"] = object[0];
        payload["kind"] = kind;
        return run(command, payload);
    }
    static json error(const std::string& text) { return {{"error", text}}; }
    // This is what the window shows now, not the objects the page holds, so a test can check that
    // a change to an object reached the screen.
    const MenuEntry& bar() { return *host.platform.menuSystem.menuBar("main"); }
    // The channel messages the page received.
    std::vector<json> received() { return host.channelMessages(); }

    // The host is declared before the plugin because the plugin is built from the host's
    // dependencies. Members are built in this order and destroyed in reverse, so the plugin never
    // outlives what it uses.
    test::TestPluginHost host{kLinuxProfile};
    Plugin plugin = makeMenuPlugin(host.dependencies());
};

TEST_F(MenuCommandsTest, NewObjectsAreHeldByIdAndAnswerTheirState) {
    const json item = make("MenuItem", {{"text", "Open"}});
    ASSERT_TRUE(item.is_array()) << item;
    EXPECT_TRUE(item[1].is_string());
    // Reading the id as a number and writing it back must give the same text, so it is plain
    // decimal digits with no sign or leading zeros.
    EXPECT_EQ(std::to_string(std::stoull(item[1].get<std::string>())), item[1]) << "a counter";
    EXPECT_EQ(on(item, "MenuItem", "text"), "Open");
    EXPECT_EQ(on(item, "MenuItem", "is_enabled"), true);
    EXPECT_EQ(on(item, "MenuItem", "set_enabled", {{"enabled", false}}), nullptr);
    EXPECT_EQ(on(item, "MenuItem", "is_enabled"), false);

    const json named = make("Check", {{"id", "mine"}, {"text", "Wrap"}, {"checked", true}});
    // An id given in the options is used as it stands, in place of a counter value.
    EXPECT_EQ(named[1], "mine");
    EXPECT_EQ(on(named, "Check", "is_checked"), true);

    // Predefined titles without mnemonic markers, with the application's name where they carry
    // it; a given text replaces the standard one.
    EXPECT_EQ(on(make("Predefined", {{"item", "SelectAll"}}), "Predefined", "text"), "Select All");
    EXPECT_EQ(on(make("Predefined", {{"item", "Quit"}}), "Predefined", "text"), "Quit Dovrel");
    EXPECT_EQ(
        on(make("Predefined", {{"item", "Copy"}, {"text", "Duplicate"}}), "Predefined", "text"),
        "Duplicate");
    // About is written as an object with one key whose value holds its details; null means there
    // are none, and the title still gets the application's name.
    EXPECT_EQ(on(make("Predefined", {{"item", {{"About", nullptr}}}}), "Predefined", "text"),
              "About Dovrel");
}

TEST_F(MenuCommandsTest, ErrorsInThePagesWords) {
    const json item = make("MenuItem", {{"text", "Open"}});
    const json menu = make("Menu", json::object());
    // The commands run in order while this array is built, and the loop below only compares. The
    // first three rows separate two mistakes: a command that the object's kind does not have is
    // "Unexpected menu kind", while naming another kind than the object's own makes its id
    // invalid, just like an id nobody holds.
    const std::pair<json, json> cases[] = {
        {on(item, "MenuItem", "is_checked"), error("Unexpected menu kind")},
        {on(item, "MenuItem", "append", {{"items", json::array()}}), error("Unexpected menu kind")},
        {on(item, "Check", "text"), error("The resource id " + item[0].dump() + " is invalid.")},
        {run("text", {{"rid", 7}, {"kind", "MenuItem"}}), error("The resource id 7 is invalid.")},
        {make("Predefined", json::object()),
         error("the `item` option is required for a `Predefined` menu item")},
        {make("MenuItem", {{"text", "x"}, {"accelerator", "Ctrl+Hyper"}}),
         error("menu error: Couldn't recognize \"Hyper\" as a valid Accelerator hotkey code")},
        {on(item, "MenuItem", "set_accelerator", {{"accelerator", "Shift+Nope"}}),
         error("menu error: Couldn't recognize \"Nope\" as a valid Accelerator hotkey code")},
        {make("Tray", json::object()),
         error("invalid args `kind` for command `new`: unknown variant `Tray`, expected one of "
               "`Menu`, `MenuItem`, `Predefined`, `Submenu`, `Check`, `Icon`")},
        {on(menu, "Menu", "append", {{"items", {{{"nothing", 1}}}}}),
         error("invalid args `items` for command `append`: data did not match any variant of "
               "untagged enum MenuItemEntry")},
        {on(menu, "Menu", "append", {{"items", {{{"text", 5}}}}}),
         error("invalid args `items` for command `append`: data did not match any variant of "
               "untagged enum MenuItemEntry")},
        {on(menu, "Menu", "append", {{"items", json::array({json::array({9, "MenuItem"})})}}),
         error("The resource id 9 is invalid.")},
        {make("Icon", {{"text", "x"}, {"icon", {137, 80, 78, 71}}}),
         error("expected RGBA image data, found raw bytes")},
        // Every command on an object names its kind.
        {run("text", {{"rid", item[0]}}),
         error("invalid args `kind` for command `text`: command text missing required key kind")},
        {on(item, "Tray", "text"),
         error("invalid args `kind` for command `text`: unknown variant `Tray`, expected one of "
               "`Menu`, `MenuItem`, `Predefined`, `Submenu`, `Check`, `Icon`")},
        // An About item's icon is an image argument: a string would be a path.
        {make("Predefined", {{"item", {{"About", {{"icon", "/etc/passwd"}}}}}}),
         error("expected RGBA image data, found a file path")},
    };
    for (const auto& [answer, expected] : cases) {
        EXPECT_EQ(answer, expected);
    }
}

// `set_icon` takes "icon or null": an absent icon removes it, as null does.
TEST_F(MenuCommandsTest, SetIconWithoutAnIconRemovesIt) {
    for (const json& payload : {json::object(), json{{"icon", nullptr}}}) {
        const json icon = make("Icon", {{"text", "Add"}, {"icon", "Add"}});
        // An items list refers to an existing object by a pair of its rid and kind, so the icon in
        // the menu is the one the page still holds.
        const json file = make("Submenu", {{"text", "File"}, {"items", {{icon[0], "Icon"}}}});
        const json menu = make("Menu", {{"items", {{file[0], "Submenu"}}}});
        ASSERT_TRUE(on(menu, "Menu", "set_as_app_menu").is_array());
        // The icon must be seen in the bar first, or its absence afterwards would prove nothing.
        ASSERT_TRUE(bar().children.at(0).children.at(0).icon.has_value());
        EXPECT_EQ(on(icon, "Icon", "set_icon", payload), nullptr) << payload;
        // The menu is not installed again: setting the icon on the object alone changes the entry
        // two levels down in the bar.
        EXPECT_FALSE(bar().children.at(0).children.at(0).icon.has_value()) << payload;
    }
}

// An icon keeps its image's pixels, and they stay charged to the page's store after the image's
// own id is closed: a page cannot grow memory by making icons and closing their images.
TEST_F(MenuCommandsTest, IconPixelsStayChargedAfterTheirImageIsClosed) {
    ResourceStore& store = *host.windows.webviewResources("main");
    // 1024 x 1024 pixels of 4 bytes are 4194304 bytes, so 64 such images fill the bound of
    // 268435456 bytes.
    const std::size_t side = 1024; // 4 MiB of pixels
    json last;
    std::vector<json> icons;
    // A made icon answers an array and a refusal an object, so the loop stops at the first
    // refusal. A hundred rounds would need 400 MiB, well past the bound.
    for (int i = 0; i < 100 && !last.is_object(); ++i) {
        auto image = ImageResource::make(std::vector<std::uint8_t>(side * side * 4), side, side);
        ASSERT_TRUE(image);
        const ResourceId rid = store.add(*image).value();
        last = make("Icon", {{"text", "x"}, {"icon", rid}});
        // From here the page has no id for the image, and only the icon keeps its pixels. If
        // closing took the charge away with the id, every round would succeed and `last` would end
        // as an array.
        ASSERT_TRUE(store.close(rid));
        icons.push_back(last);
    }
    EXPECT_EQ(last, error("resource limit reached: a web view holds at most 268435456 bytes of "
                          "objects; close some first"));
    // The list also holds the refused answer. The limit of 70 leaves a little room above the 64
    // images that fit.
    EXPECT_LT(icons.size(), 70u);
}

TEST_F(MenuCommandsTest, ItemsListsMixReferencesAndPayloads) {
    const json open = make("MenuItem", {{"text", "Open"}});
    const json menu = make("Submenu", {{"text", "File"}, {"items", {{open[0], "MenuItem"}}}});
    // The fields of a payload decide what it becomes: one with "items" is a submenu, one with
    // "item" a predefined item, and one with plain text a menu item. The list now reads Open,
    // Recent, separator, Save.
    EXPECT_EQ(on(menu, "Submenu", "append",
                 {{"items",
                   {{{"text", "Recent"}, {"items", {{{"id", "deep"}, {"text", "a.txt"}}}}},
                    {{"item", "Separator"}},
                    {{"text", "Save"}, {"id", "save"}}}}}),
              nullptr);
    EXPECT_EQ(on(menu, "Submenu", "prepend", {{"items", {{{"text", "New"}}}}}), nullptr);
    // Positions count from 0. After the prepend the list is New, Open, Recent, separator, Save, so
    // position 2 puts Close between Open and Recent.
    EXPECT_EQ(on(menu, "Submenu", "insert", {{"items", {{{"text", "Close"}}}}, {"position", 2}}),
              nullptr);
    json items = on(menu, "Submenu", "items");
    std::vector<std::string> kinds;
    // Each entry is a triple of rid, id and kind.
    for (const json& triple : items) {
        kinds.push_back(triple[2]);
    }
    EXPECT_EQ(kinds, (std::vector<std::string>{"MenuItem", "MenuItem", "MenuItem", "Submenu",
                                               "Predefined", "MenuItem"}));
    EXPECT_EQ(items[1][1], open[1]) << "the referenced item itself";
    EXPECT_EQ(on(items[2], "MenuItem", "text"), "Close") << "the triple's rid is held";

    // `get` searches depth first; nothing found is null; so is removing past the end.
    const json deep = on(menu, "Submenu", "get", {{"id", "deep"}});
    EXPECT_EQ(on(deep, "MenuItem", "text"), "a.txt");
    EXPECT_EQ(on(menu, "Submenu", "get", {{"id", "none"}}), nullptr);
    // Six items stand at positions 0 to 5, so 6 is just past the end and 5 is the last, Save.
    EXPECT_EQ(on(menu, "Submenu", "remove_at", {{"position", 6}}), nullptr);
    const json removed = on(menu, "Submenu", "remove_at", {{"position", 5}});
    EXPECT_EQ(removed[1], "save");
    EXPECT_EQ(on(menu, "Submenu", "remove", {{"item", {open[0], "MenuItem"}}}), nullptr);
    // The item was taken out of the menu but not closed. Its rid still resolves, so the second
    // removal fails for not being a child and not for an invalid id.
    EXPECT_EQ(on(menu, "Submenu", "remove", {{"item", {open[0], "MenuItem"}}}),
              error("menu error: This menu item is not a child of this `Menu` or `Submenu`"));
    EXPECT_EQ(on(menu, "Submenu", "items").size(), 4u);

    // A submenu cannot go inside itself, directly or further down.
    const json recent = on(menu, "Submenu", "get", {{"id", items[3][1]}});
    // Recent is a child of this menu, so putting the menu below Recent would close a loop.
    EXPECT_EQ(on(recent, "Submenu", "append", {{"items", {{menu[0], "Submenu"}}}}),
              error("menu error: Adding this submenu would create a cycle; a submenu cannot "
                    "contain itself"));
}

TEST_F(MenuCommandsTest, TheApplicationMenuIsExchangedAndChangesShowAtOnce) {
    // The start-up menu, on Linux: Hide, Hide Others and Services are left out.
    ASSERT_EQ(bar().children.size(), 6u);
    EXPECT_EQ(bar().children[0].text, "Dovrel");
    std::vector<std::string> application;
    for (const MenuEntry& entry : bar().children[0].children) {
        // Separators are written as "-" so that the order of the whole submenu can be compared as
        // one list of texts.
        application.push_back(entry.kind == MenuEntry::Kind::Separator ? "-" : entry.text);
    }
    EXPECT_EQ(application, (std::vector<std::string>{"About Dovrel", "-", "Quit Dovrel"}));

    const json mine = make("Menu", {{"items", {{{"text", "Tools"}, {"items", json::array()}}}}});
    // Installing a menu answers the one it replaces as an object the page can use, which is what
    // lets the start-up menu be put back below.
    const json previous = on(mine, "Menu", "set_as_app_menu");
    ASSERT_TRUE(previous.is_array()) << previous;
    ASSERT_EQ(bar().children.size(), 1u);
    EXPECT_EQ(bar().children[0].text, "Tools");
    // Tools was made from a payload, so the page has no rid for it until it asks for the menu's
    // items. Its empty items array was enough to make it a submenu.
    const json tools = on(mine, "Menu", "items")[0];
    EXPECT_EQ(on(tools, "Submenu", "set_text", {{"text", "Extras"}}), nullptr);
    EXPECT_EQ(bar().children[0].text, "Extras") << "a change shows at once";
    EXPECT_EQ(on(tools, "Submenu", "append",
                 {{"items", {{{"text", "Run"}, {"accelerator", "CmdOrCtrl+R"}}}}}),
              nullptr);
    ASSERT_EQ(bar().children[0].children.size(), 1u);
    // CmdOrCtrl resolves to Control under the Linux profile, and the letter R to the key code
    // KeyR.
    EXPECT_EQ(bar().children[0].children[0].shortcut, (KeyChord{KeyChord::Control, "KeyR"}));

    // Installing the answered start-up menu brings it back, and answers the page's menu.
    const json back = on(previous, "Menu", "set_as_app_menu");
    // The exchange is recognised by the menu's id, which stays with the menu; the rid is not
    // compared.
    EXPECT_EQ(back[1], mine[1]);
    EXPECT_EQ(bar().children.size(), 6u);
}

TEST_F(MenuCommandsTest, ClicksGoOverTheHandlerChannelAndPredefinedItemsSendNothing) {
    // Each handler names its own channel, 4 for "go" and 5 for "wrap". A payload with "checked"
    // becomes a check item even when the value is false, and the predefined Copy has no handler.
    const json menu = make(
        "Menu",
        {{"items",
          {{{"text", "Edit"},
            {"items",
             {{{"id", "go"}, {"text", "Go"}, {"handler", "__CHANNEL__:4"}},
              {{"id", "wrap"}, {"text", "Wrap"}, {"checked", false}, {"handler", "__CHANNEL__:5"}},
              {{"item", "Copy"}}}}}}}});
    ASSERT_TRUE(menu.is_array()) << menu;
    ASSERT_TRUE(on(menu, "Menu", "set_as_app_menu").is_array());
    const std::vector<MenuEntry>& edit = bar().children[0].children;
    ASSERT_EQ(edit.size(), 3u);
    EXPECT_EQ(edit[2].kind, MenuEntry::Kind::Standard);
    EXPECT_EQ(edit[2].action, StandardAction::Copy);

    // Copy is clicked first, while no message has been sent, so an empty list can only mean that
    // it sent nothing.
    host.platform.menuSystem.activate(edit[2].node);
    EXPECT_TRUE(received().empty());
    host.platform.menuSystem.activate(edit[0].node);
    host.platform.menuSystem.activate(bar().children[0].children[1].node);
    // The message is the item's id, and the messages arrive in the order of the clicks.
    EXPECT_EQ(received(), (std::vector<json>{"go", "wrap"}));
    EXPECT_EQ(on(on(menu, "Menu", "get", {{"id", "wrap"}}), "Check", "is_checked"), true)
        << "the click checked it";
    // The check is asked for twice: above from the object, found by `get` one level below the
    // menu, and here from the entry shown in the bar. A click has to change both.
    EXPECT_TRUE(bar().children[0].children[1].checked);
}

TEST_F(MenuCommandsTest, PopupsOpenInTheWindowAtTheGivenPoint) {
    const json menu = make("Menu", {{"items", {{{"text", "Cut"}}}}});
    EXPECT_EQ(on(menu, "Menu", "popup", {{"at", {{"Logical", {{"x", 10}, {"y", 20}}}}}}), nullptr);
    EXPECT_EQ(on(menu, "Menu", "popup", {{"at", {{"Physical", {{"x", 30}, {"y", 40}}}}}}), nullptr);
    EXPECT_EQ(on(menu, "Menu", "popup"), nullptr);
    EXPECT_EQ(on(menu, "Menu", "popup", {{"at", {{"Physical", {{"x", 1e300}, {"y", -1e300}}}}}}),
              nullptr);
    // No window has this label, so the command is refused and opens nothing; that is why five
    // commands leave four popups.
    EXPECT_EQ(on(menu, "Menu", "popup", {{"window", "other"}}), error("window not found"));
    const auto& popups = host.platform.menuSystem.popups();
    ASSERT_EQ(popups.size(), 4u);
    EXPECT_EQ(popups[0].at, (LogicalPosition{10, 20}));
    EXPECT_EQ(popups[1].at, (LogicalPosition{30, 40})) << "at scale 1";
    EXPECT_FALSE(popups[2].at) << "at the pointer";
    EXPECT_EQ(popups[3].at, (LogicalPosition{1e7, -1e7})) << "out-of-range numbers are clamped";
    EXPECT_EQ(popups[0].menu.children[0].text, "Cut");
}

TEST_F(MenuCommandsTest, ObjectsAreBounded) {
    // Items that only a menu holds count too: a page cannot grow menus without bound.
    json batch = json::array();
    // Sixteen batches of 4096 items are 65536 objects, the whole bound. Every round also makes a
    // menu, so the sixteenth round at the latest is refused, and the twenty rounds below are
    // enough.
    for (int i = 0; i < 4096; ++i) {
        batch.push_back({{"text", "x"}});
    }
    json last;
    for (int round = 0; round < 20 && !last.is_object(); ++round) {
        const json menu = make("Menu", json::object());
        // A successful append answers null, so the loop goes on. If making the menu is what gets
        // refused, its error becomes the last answer and ends the loop in the same way.
        last = menu.is_array() ? on(menu, "Menu", "append", {{"items", batch}}) : menu;
    }
    EXPECT_EQ(last, error("menu error: at most 65536 menu objects can exist at once; close some "
                          "first"));
    // The refused batch must not leave the count above the bound.
    EXPECT_LE(host.menuNodes.live(), kMaxMenuObjects);
}

TEST_F(MenuCommandsTest, EveryTextAMenuKeepsIsBounded) {
    // The two texts stand on either side of the bound: exactly kMaxMenuText bytes is accepted, one
    // more is refused.
    const std::string longest(kMaxMenuText, 'x');
    const std::string tooLong = longest + "x";
    const json refused = error(std::string(kMenuTextTooLong));
    // Every row puts the long text in another place that keeps one: text, id, accelerator, About's
    // name, one entry of its authors, and an item nested in a submenu's payload. The accelerator
    // is refused for its length, not as an unknown key.
    const std::pair<const char*, json> cases[] = {
        {"MenuItem", json{{"text", tooLong}}},
        {"MenuItem", json{{"text", "t"}, {"id", tooLong}}},
        {"MenuItem", json{{"text", "t"}, {"accelerator", tooLong}}},
        {"Predefined", json{{"item", json{{"About", json{{"name", tooLong}}}}}}},
        {"Predefined",
         json{{"item", json{{"About", json{{"authors", json::array({"a", tooLong})}}}}}}},
        {"Submenu",
         json{{"text", "t"}, {"items", json::array({json{{"text", "t"}, {"id", tooLong}}})}}},
    };
    for (const auto& [kind, options] : cases) {
        // Only the first 80 characters of the options are printed, so a failure does not dump the
        // whole long text.
        EXPECT_EQ(make(kind, options), refused) << options.dump().substr(0, 80);
    }
    // Text and id are both at the bound here, which shows that the limit is for each text and not
    // for their sum.
    const json item = make("MenuItem", {{"text", longest}, {"id", longest}});
    ASSERT_TRUE(item.is_array()) << item.dump().substr(0, 200);
    EXPECT_EQ(on(item, "MenuItem", "set_text", {{"text", tooLong}}), refused);
    // A refused change leaves the old text in place.
    EXPECT_EQ(on(item, "MenuItem", "text"), longest);
}

TEST_F(MenuCommandsTest, TheDefaultMenuCountsAgainstTheObjectBound) {
    const std::size_t before = host.menuNodes.live();
    const json made = run("create_default");
    ASSERT_TRUE(made.is_array()) << made;
    EXPECT_EQ(host.menuNodes.live() - before, menu::kDefaultMenuNodes);
    // Short of room for all its nodes, it is refused like any other object.
    std::vector<menu::MenuNode::Ptr> filler;
    // The loop ends with room for one node fewer than the default menu needs. The pointers are
    // kept in `filler` because a node counts only while something holds it.
    while (host.menuNodes.live() + menu::kDefaultMenuNodes <= kMaxMenuObjects) {
        filler.push_back(host.menuNodes.make(menu::Kind::MenuItem));
    }
    EXPECT_EQ(run("create_default"), error("menu error: at most 65536 menu objects can exist at "
                                           "once; close some first"));
    // Dropping one node leaves exactly the room needed. The next call succeeds only if the bound
    // is exact and the refused call above left no nodes behind.
    filler.pop_back();
    EXPECT_TRUE(run("create_default").is_array());
}

TEST_F(MenuCommandsTest, WhatIsShownOfLargeSharedOrDeepMenusIsBounded) {
    // Returns how many entries lie below this one and how many levels they span. A bar with one
    // submenu of two items gives 3 entries and depth 2. A lambda cannot name itself, so it is
    // passed in as `self`.
    auto count = [](const MenuEntry& entry, auto& self) -> std::pair<std::size_t, std::size_t> {
        std::size_t entries = entry.children.size();
        std::size_t depth = 0;
        for (const MenuEntry& child : entry.children) {
            auto [below, deeper] = self(child, self);
            entries += below;
            depth = std::max(depth, deeper);
        }
        return {entries, depth + (entry.children.empty() ? 0 : 1)};
    };
    // One submenu of 100 items, held 100 times by another: 10 000 entries if all were shown.
    json items = json::array();
    for (int i = 0; i < 100; ++i) {
        items.push_back({{"text", "x"}});
    }
    const json inner = make("Submenu", {{"text", "inner"}, {"items", items}});
    const json shared = make("Submenu", {{"text", "shared"}, {"items", json::array()}});
    for (int i = 0; i < 100; ++i) {
        // Holding the same submenu several times is allowed: it makes no loop and needs no new
        // objects, so the bound on objects does not limit what would be shown.
        ASSERT_EQ(on(shared, "Submenu", "append", {{"items", {{inner[0], "Submenu"}}}}), nullptr);
    }
    // And a chain of 63 submenus, each appended below the last one (64 levels with the bar).
    json deepest = make("Submenu", {{"text", "0"}});
    // `deepest` moves down with each round, so the top of the chain is kept here to close the loop
    // and to install it later.
    const json chain = deepest;
    for (int i = 1; i < 63; ++i) {
        const json next = make("Submenu", {{"text", std::to_string(i)}});
        ASSERT_EQ(on(deepest, "Submenu", "append", {{"items", {{next[0], "Submenu"}}}}), nullptr);
        deepest = next;
    }
    // The chain's top lies 62 links above this submenu, so the search for a loop has to follow the
    // whole chain and not just the direct parent.
    EXPECT_EQ(on(deepest, "Submenu", "append", {{"items", {{chain[0], "Submenu"}}}}),
              error("menu error: Adding this submenu would create a cycle; a submenu cannot "
                    "contain itself"));
    const json tooDeep = make("Submenu", {{"text", "63"}, {"items", {{{"text", "64"}}}}});
    // On its own this submenu is only two levels deep. It is refused because the levels above the
    // place it goes to are counted together with its own.
    EXPECT_EQ(on(deepest, "Submenu", "append", {{"items", {{tooDeep[0], "Submenu"}}}}),
              error("menu error: menus nest at most 64 levels deep"));
    const json menu = make("Menu", {{"items", {{shared[0], "Submenu"}, {chain[0], "Submenu"}}}});
    ASSERT_TRUE(on(menu, "Menu", "set_as_app_menu").is_array());
    const auto [entries, depth] = count(bar(), count);
    EXPECT_LE(entries, menu::kMaxShownEntries + 2);
    EXPECT_LE(depth, menu::kMaxShownDepth + 1);
    // Without a lower limit, the two checks above would also pass on an empty bar.
    EXPECT_GT(entries, 500u) << "as much as the bound allows is shown";
}

} // namespace
} // namespace dovrel
