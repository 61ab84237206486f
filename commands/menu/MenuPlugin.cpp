// The `menu` plugin: pages build native menus and items, read and change them, install a menu as
// the application menu or a window's menu, and pop one up. The objects live in the calling web
// view's resource store; the commands run on the UI thread, where menus live. The tray commands
// that the access rules grant have no plugin: they answer "plugin tray not found".
#include "commands/menu/MenuPlugin.h"

#include "bridge/CommandArguments.h"
#include "bridge/PluginDependencies.h"
#include "bridge/WindowRegistry.h"
#include "commands/menu/MenuPayloads.h"
#include "menu/ShownMenus.h"

#include <span>

namespace dovrel {
namespace {

using menu::Kind;
using menu::MenuNode;
using Json = nlohmann::json;
using MenuAnswer = Result<Json>;

// What the commands share: the windows and their resource stores, the shown menus, and what
// makes channels and the default menu.
struct MenuContext {
    WindowRegistry& windows;
    menu::ShownMenus& menus;
    menu::MenuNodes& nodes;
    const OsProfile& os;
    ScriptSink& scripts;
    ChannelQueue& channels;
    const AppIdentity& identity;
};

// A command on one menu object: the call, the factory for objects it makes, and the object.
struct OnObject {
    MenuContext& menus;
    const CommandCall& call;
    MenuFactory& factory;
    const MenuNode::Ptr& node;
};

// The `kind` argument: one of the six kind names.
Result<Kind> decodeKind(const Json& value) {
    DOVREL_TRY_ASSIGN(std::string name, json::Decoder<std::string>::decode(value));
    auto named = menu::kindFromName(name);
    if (!named) {
        return std::unexpected(json::unknownVariant(name, menu::kindNames()));
    }
    return *named;
}

Result<MenuFactory> factoryFor(MenuContext& c, const CommandCall& call) {
    ResourceStore* store = c.windows.webviewResources(call.page.webview);
    if (store == nullptr) {
        return fail("webview not found");
    }
    return MenuFactory({.command = call.command,
                        .store = *store,
                        .nodes = c.nodes,
                        .os = c.os,
                        .channel = [&c, &call](const Json& value) -> Result<Channel> {
                            DOVREL_TRY_ASSIGN(std::string text,
                                              json::Decoder<std::string>::decode(value));
                            DOVREL_TRY_ASSIGN(auto id, parseChannelArgument(text));
                            return Channel(id, call.page, c.scripts, c.channels);
                        }});
}

// [rid, id] of `node`, held from now on by the calling web view.
MenuAnswer hold(MenuContext& c, const CommandCall& call, const MenuNode::Ptr& node) {
    ResourceStore* store = c.windows.webviewResources(call.page.webview);
    if (store == nullptr) {
        return fail("webview not found");
    }
    DOVREL_TRY_ASSIGN(ResourceId rid, store->add(std::make_shared<MenuResource>(node)));
    return Json::array({rid, node->id()});
}

MenuAnswer holdOrNull(MenuContext& c, const CommandCall& call, const MenuNode::Ptr& node) {
    return node ? hold(c, call, node) : MenuAnswer(Json());
}

// [rid, id, kind] of `node`, held from now on by the calling web view; null for no node.
MenuAnswer tripleOrNull(MenuContext& c, const CommandCall& call, const MenuNode::Ptr& node) {
    if (!node) {
        return Json();
    }
    DOVREL_TRY_ASSIGN(Json triple, hold(c, call, node));
    triple.push_back(menu::kindName(node->kind()));
    return triple;
}

// The window named by the optional `window` argument, or the caller's.
Result<NativeWindow*> windowArgument(MenuContext& c, const CommandCall& call) {
    DOVREL_TRY_ASSIGN(auto label, optionalArgument<std::string>(call, "window"));
    NativeWindow* found = c.windows.window(label.value_or("").empty() ? call.windowLabel : *label);
    if (found == nullptr) {
        return fail("window not found");
    }
    return found;
}

// Commands that make objects.

MenuAnswer create(MenuContext& c, const CommandCall& call) {
    DOVREL_TRY_ASSIGN(MenuFactory factory, factoryFor(c, call));
    DOVREL_TRY_ASSIGN(Kind kind, argumentWith<Kind>(call, "kind", decodeKind));
    std::optional<Channel> handler;
    DOVREL_TRY_ASSIGN(auto given, optionalArgument<Json>(call, "handler"));
    if (given) {
        DOVREL_TRY_ASSIGN(handler, channelArgument(call, "handler", c.scripts, c.channels));
    }
    DOVREL_TRY_ASSIGN(auto options, optionalArgument<Json>(call, "options"));
    DOVREL_TRY_ASSIGN(auto node,
                      factory.create(kind, options.value_or(Json()), "options", handler));
    return hold(c, call, node);
}

// The default menu's nodes count against the bound like any others.
MenuAnswer createDefault(MenuContext& c, const CommandCall& call) {
    if (c.nodes.live() + menu::kDefaultMenuNodes > kMaxMenuObjects) {
        return std::unexpected(tooManyMenuObjects());
    }
    return hold(c, call, menu::buildDefaultMenu(c.nodes, c.identity.name, c.identity.version));
}

// Commands on menus and submenus.

// The `items` argument, inserted at `position` (clamped to the end).
MenuAnswer insertItems(const OnObject& o, std::size_t position) {
    DOVREL_TRY_ASSIGN(Json list, argument<Json>(o.call, "items"));
    DOVREL_TRY_ASSIGN(auto items, o.factory.items(list, "items"));
    DOVREL_TRY(reworded(o.node->insert(position, items), menuError));
    return Json();
}

MenuAnswer append(const OnObject& o) {
    return insertItems(o, SIZE_MAX);
}

MenuAnswer prepend(const OnObject& o) {
    return insertItems(o, 0);
}

MenuAnswer insert(const OnObject& o) {
    DOVREL_TRY_ASSIGN(std::size_t position, argument<std::size_t>(o.call, "position"));
    return insertItems(o, position);
}

MenuAnswer remove(const OnObject& o) {
    DOVREL_TRY_ASSIGN(ItemReference reference,
                      argumentWith<ItemReference>(o.call, "item", decodeItemReference));
    DOVREL_TRY_ASSIGN(auto item, o.factory.held(reference));
    DOVREL_TRY(reworded(o.node->remove(*item), menuError));
    return Json();
}

MenuAnswer removeAt(const OnObject& o) {
    DOVREL_TRY_ASSIGN(std::size_t position, argument<std::size_t>(o.call, "position"));
    return tripleOrNull(o.menus, o.call, o.node->removeAt(position));
}

MenuAnswer items(const OnObject& o) {
    Json all = Json::array();
    for (const MenuNode::Ptr& child : o.node->children()) {
        DOVREL_TRY_ASSIGN(Json entry, tripleOrNull(o.menus, o.call, child));
        all.push_back(std::move(entry));
    }
    return all;
}

MenuAnswer get(const OnObject& o) {
    DOVREL_TRY_ASSIGN(std::string id, argument<std::string>(o.call, "id"));
    return tripleOrNull(o.menus, o.call, o.node->find(id));
}

MenuAnswer popup(const OnObject& o) {
    DOVREL_TRY_ASSIGN(NativeWindow * window, windowArgument(o.menus, o.call));
    DOVREL_TRY_ASSIGN(auto at, optionalArgument<Json>(o.call, "at"));
    std::optional<LogicalPosition> point;
    if (at) {
        DOVREL_TRY_ASSIGN(PopupPosition position,
                          reworded(decodePopupPosition(*at), [&o](const Error& inner) {
                              return detail::invalidArgs("at", o.call.command, inner);
                          }));
        const double scale = window->scaleFactor();
        point = std::visit(
            [scale](const auto& p) {
                if constexpr (std::is_same_v<std::decay_t<decltype(p)>, LogicalPosition>) {
                    return p;
                } else {
                    return toLogical(p, scale);
                }
            },
            position);
    }
    DOVREL_TRY(reworded(o.menus.menus.popup(o.node, *window, point), menuError));
    return Json();
}

MenuAnswer setAsAppMenu(const OnObject& o) {
    return holdOrNull(o.menus, o.call, o.menus.menus.setApplicationMenu(o.node));
}

MenuAnswer setAsWindowMenu(const OnObject& o) {
    DOVREL_TRY_ASSIGN(NativeWindow * window, windowArgument(o.menus, o.call));
    return holdOrNull(o.menus, o.call, o.menus.menus.setWindowMenu(*window, o.node));
}

// The application's Window and Help menus are ideas of macOS's menu bar; a GTK window has
// neither.
MenuAnswer noMeaningHere(const OnObject&) {
    return Json();
}

// Commands on items.

MenuAnswer text(const OnObject& o) {
    return menu::shownText(*o.node, o.menus.os, o.menus.menus.appName());
}

MenuAnswer setText(const OnObject& o) {
    DOVREL_TRY_ASSIGN(std::string text, argument<std::string>(o.call, "text"));
    o.node->setText(std::move(text));
    return Json();
}

MenuAnswer isEnabled(const OnObject& o) {
    return o.node->enabled();
}

MenuAnswer setEnabled(const OnObject& o) {
    DOVREL_TRY_ASSIGN(bool enabled, argument<bool>(o.call, "enabled"));
    o.node->setEnabled(enabled);
    return Json();
}

MenuAnswer setAccelerator(const OnObject& o) {
    DOVREL_TRY_ASSIGN(auto accelerator, optionalArgument<std::string>(o.call, "accelerator"));
    DOVREL_TRY(reworded(o.node->setAccelerator(std::move(accelerator), o.menus.os), menuError));
    return Json();
}

MenuAnswer isChecked(const OnObject& o) {
    return o.node->checked();
}

MenuAnswer setChecked(const OnObject& o) {
    DOVREL_TRY_ASSIGN(bool checked, argument<bool>(o.call, "checked"));
    o.node->setChecked(checked);
    return Json();
}

MenuAnswer setIcon(const OnObject& o) {
    // "icon or null": absent is null, and removes the icon.
    DOVREL_TRY_ASSIGN(auto given, optionalArgument<Json>(o.call, "icon"));
    DOVREL_TRY_ASSIGN(auto icon, o.factory.icon(given.value_or(Json()), "icon"));
    o.node->setIcon(std::move(icon));
    return Json();
}

// The object `rid` of the named `kind`, which must be one of `supported`, and `body` on it.
MenuAnswer onObject(MenuContext& c, const CommandCall& call, std::span<const Kind> supported,
                    MenuAnswer (*body)(const OnObject&)) {
    DOVREL_TRY_ASSIGN(MenuFactory factory, factoryFor(c, call));
    DOVREL_TRY_ASSIGN(ResourceId rid, argument<ResourceId>(call, "rid"));
    DOVREL_TRY_ASSIGN(Kind kind, argumentWith<Kind>(call, "kind", decodeKind));
    DOVREL_TRY_ASSIGN(MenuNode::Ptr node, factory.held(rid, kind));
    if (std::ranges::find(supported, node->kind()) == supported.end()) {
        return fail("Unexpected menu kind");
    }
    return body(OnObject{c, call, factory, node});
}

constexpr Kind kContainers[] = {Kind::Menu, Kind::Submenu};
constexpr Kind kMenus[] = {Kind::Menu};
constexpr Kind kSubmenus[] = {Kind::Submenu};
constexpr Kind kTitled[] = {Kind::MenuItem, Kind::Check, Kind::Icon, Kind::Submenu,
                            Kind::Predefined};
constexpr Kind kSwitchable[] = {Kind::MenuItem, Kind::Check, Kind::Icon, Kind::Submenu};
constexpr Kind kWithShortcut[] = {Kind::MenuItem, Kind::Check, Kind::Icon};
constexpr Kind kChecks[] = {Kind::Check};
constexpr Kind kIcons[] = {Kind::Icon};

} // namespace

Plugin makeMenuPlugin(const PluginDependencies& d) {
    auto context = std::make_shared<MenuContext>(
        MenuContext{d.windows, d.menus, d.menuNodes, d.os, d.scripts, d.channels, d.identity});
    // Every command runs on the UI thread, and first refuses a payload with an overlong text.
    auto bounded = [](auto body) {
        return [handler = answering(std::move(body))](CommandCall& call) {
            if (!menuTextsWithinBound(call.payload)) {
                call.respond(fail(std::string(kMenuTextTooLong)));
                return;
            }
            handler(call);
        };
    };
    auto plain = [context, bounded](MenuAnswer (*body)(MenuContext&, const CommandCall&)) {
        return bounded([context, body](const CommandCall& call) { return body(*context, call); });
    };
    auto on = [context, bounded](std::span<const Kind> supported,
                                 MenuAnswer (*body)(const OnObject&)) {
        return bounded([context, supported, body](const CommandCall& call) {
            return onObject(*context, call, supported, body);
        });
    };
    return Plugin{
        .name = "menu",
        .commands = {
            {"new", Runs::OnUiThread, plain(create)},
            {"create_default", Runs::OnUiThread, plain(createDefault)},
            {"append", Runs::OnUiThread, on(kContainers, append)},
            {"prepend", Runs::OnUiThread, on(kContainers, prepend)},
            {"insert", Runs::OnUiThread, on(kContainers, insert)},
            {"remove", Runs::OnUiThread, on(kContainers, remove)},
            {"remove_at", Runs::OnUiThread, on(kContainers, removeAt)},
            {"items", Runs::OnUiThread, on(kContainers, items)},
            {"get", Runs::OnUiThread, on(kContainers, get)},
            {"popup", Runs::OnUiThread, on(kContainers, popup)},
            {"set_as_app_menu", Runs::OnUiThread, on(kMenus, setAsAppMenu)},
            {"set_as_window_menu", Runs::OnUiThread, on(kMenus, setAsWindowMenu)},
            {"set_as_windows_menu_for_nsapp", Runs::OnUiThread, on(kSubmenus, noMeaningHere)},
            {"set_as_help_menu_for_nsapp", Runs::OnUiThread, on(kSubmenus, noMeaningHere)},
            {"text", Runs::OnUiThread, on(kTitled, text)},
            {"set_text", Runs::OnUiThread, on(kTitled, setText)},
            {"is_enabled", Runs::OnUiThread, on(kSwitchable, isEnabled)},
            {"set_enabled", Runs::OnUiThread, on(kSwitchable, setEnabled)},
            {"set_accelerator", Runs::OnUiThread, on(kWithShortcut, setAccelerator)},
            {"is_checked", Runs::OnUiThread, on(kChecks, isChecked)},
            {"set_checked", Runs::OnUiThread, on(kChecks, setChecked)},
            {"set_icon", Runs::OnUiThread, on(kIcons, setIcon)},
        }};
}

} // namespace dovrel
