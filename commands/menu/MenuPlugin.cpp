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

#include <initializer_list>

namespace dovrel {
namespace {

using menu::Kind;
using menu::MenuNode;
using Json = nlohmann::json;
using MenuAnswer = Result<Json>;

constexpr std::initializer_list<Kind> kContainers = {Kind::Menu, Kind::Submenu};
constexpr std::initializer_list<Kind> kTitled = {Kind::MenuItem, Kind::Check, Kind::Icon,
                                                 Kind::Submenu, Kind::Predefined};
constexpr std::initializer_list<Kind> kSwitchable = {Kind::MenuItem, Kind::Check, Kind::Icon,
                                                     Kind::Submenu};
constexpr std::initializer_list<Kind> kWithShortcut = {Kind::MenuItem, Kind::Check, Kind::Icon};

// An item reference: [rid, kind].
Result<std::pair<ResourceId, std::string>> decodeReference(const Json& value) {
    if (!value.is_array() || value.size() != 2) {
        return std::unexpected(json::invalidType(value, "a tuple of size 2"));
    }
    auto rid = json::Decoder<ResourceId>::decode(value[0]);
    if (!rid) {
        return std::unexpected(rid.error());
    }
    auto kind = json::Decoder<std::string>::decode(value[1]);
    if (!kind) {
        return std::unexpected(kind.error());
    }
    return std::pair(*rid, std::move(*kind));
}

// The `kind` argument: one of the six kind names.
Result<Kind> decodeKind(const Json& value) {
    if (!value.is_string()) {
        return std::unexpected(json::invalidType(value, "a string"));
    }
    auto named = menu::kindFromName(value.get<std::string>());
    if (!named) {
        return std::unexpected(json::unknownVariant(value.get<std::string>(), menu::kindNames()));
    }
    return *named;
}

class MenuCommands : public std::enable_shared_from_this<MenuCommands> {
public:
    explicit MenuCommands(const PluginDependencies& d)
        : windows_(d.windows), menus_(d.menus), os_(d.os), scripts_(d.scripts),
          channels_(d.channels), identity_(d.identity) {}

    // A command on the object `rid` (of the named `kind`, when one is named), which must be
    // of one of the `supported` kinds.
    template <typename Body>
    CommandHandler on(std::initializer_list<Kind> supported, Body body) {
        std::vector<Kind> kinds(supported);
        return answering(
            [self = shared_from_this(), kinds, body](const CommandCall& call) -> MenuAnswer {
                return self->run(call, kinds, body);
            });
    }

    // Commands that need no object: `body(call)`, with this object kept alive.
    template <typename Body>
    CommandHandler plain(Body body) {
        return answering([self = shared_from_this(), body](const CommandCall& call) -> MenuAnswer {
            return body(*self, call);
        });
    }

    template <typename Body>
    MenuAnswer run(const CommandCall& call, const std::vector<Kind>& kinds, const Body& body) {
        {
            auto factory = factoryFor(call);
            if (!factory) {
                return std::unexpected(factory.error());
            }
            auto rid = argument<ResourceId>(call, "rid");
            if (!rid) {
                return std::unexpected(rid.error());
            }
            auto kind = argumentWith<Kind>(call, "kind", decodeKind);
            if (!kind) {
                return std::unexpected(kind.error());
            }
            auto node = factory->held(*rid, *kind);
            if (!node) {
                return std::unexpected(node.error());
            }
            if (std::ranges::find(kinds, (*node)->kind()) == kinds.end()) {
                return fail("Unexpected menu kind");
            }
            return body(call, *factory, *node);
        }
    }

    MenuAnswer create(const CommandCall& call) {
        auto factory = factoryFor(call);
        if (!factory) {
            return std::unexpected(factory.error());
        }
        auto kind = argumentWith<Kind>(call, "kind", decodeKind);
        if (!kind) {
            return std::unexpected(kind.error());
        }
        std::optional<Channel> handler;
        if (auto given = optionalArgument<Json>(call, "handler"); !given) {
            return std::unexpected(given.error());
        } else if (*given) {
            auto channel = channelArgument(call, "handler", scripts_, channels_);
            if (!channel) {
                return std::unexpected(channel.error());
            }
            handler = std::move(*channel);
        }
        auto options = optionalArgument<Json>(call, "options");
        if (!options) {
            return std::unexpected(options.error());
        }
        auto node = factory->create(*kind, options->value_or(Json()), "options", handler);
        if (!node) {
            return std::unexpected(node.error());
        }
        return hold(call, *node);
    }

    // The default menu's nodes count against the bound like any others.
    MenuAnswer createDefault(const CommandCall& call) {
        if (MenuNode::liveCount() + menu::kDefaultMenuNodes > kMaxMenuObjects) {
            return std::unexpected(tooManyMenuObjects());
        }
        return hold(call, menu::buildDefaultMenu(identity_.name, identity_.version));
    }

    // Items at `position` (clamped to the end) of a menu or submenu.
    static MenuAnswer add(const CommandCall& call, MenuFactory& factory, MenuNode& node,
                          std::size_t position) {
        auto list = argument<Json>(call, "items");
        if (!list) {
            return std::unexpected(list.error());
        }
        auto items = factory.items(*list, "items");
        if (!items) {
            return std::unexpected(items.error());
        }
        if (auto added = node.insert(position, *items); !added) {
            return std::unexpected(menuError(added.error()));
        }
        return Json();
    }

    // The triple [rid, id, kind] of `node`, held from now on by the calling web view.
    MenuAnswer triple(const CommandCall& call, const MenuNode::Ptr& node) {
        auto pair = hold(call, node);
        if (!pair) {
            return pair;
        }
        pair->push_back(menu::kindName(node->kind()));
        return pair;
    }

    // [rid, id] of `node`, held from now on by the calling web view.
    MenuAnswer hold(const CommandCall& call, const MenuNode::Ptr& node) {
        ResourceStore* store = windows_.webviewResources(call.page.webview);
        if (store == nullptr) {
            return fail("webview not found");
        }
        auto rid = store->add(std::make_shared<MenuResource>(node));
        if (!rid) {
            return std::unexpected(rid.error());
        }
        return Json::array({*rid, node->id()});
    }

    MenuAnswer heldOrNull(const CommandCall& call, const MenuNode::Ptr& node) {
        return node ? hold(call, node) : MenuAnswer(Json());
    }

    Result<NativeWindow*> window(const CommandCall& call) {
        auto label = optionalArgument<std::string>(call, "window");
        if (!label) {
            return std::unexpected(label.error());
        }
        NativeWindow* found =
            windows_.window(label->value_or("").empty() ? call.windowLabel : **label);
        if (found == nullptr) {
            return fail("window not found");
        }
        return found;
    }

    Result<MenuFactory> factoryFor(const CommandCall& call) {
        ResourceStore* store = windows_.webviewResources(call.page.webview);
        if (store == nullptr) {
            return fail("webview not found");
        }
        return MenuFactory({.command = call.command,
                            .store = *store,
                            .os = os_,
                            .channel = [this, &call](const Json& value) -> Result<Channel> {
                                auto text = json::Decoder<std::string>::decode(value);
                                if (!text) {
                                    return std::unexpected(text.error());
                                }
                                auto id = parseChannelArgument(*text);
                                if (!id) {
                                    return std::unexpected(id.error());
                                }
                                return Channel(*id, call.page, scripts_, channels_);
                            }});
    }

    menu::ShownMenus& menus() { return menus_; }
    const OsProfile& os() const { return os_; }

private:
    WindowRegistry& windows_;
    menu::ShownMenus& menus_;
    const OsProfile& os_;
    ScriptSink& scripts_;
    ChannelQueue& channels_;
    const AppIdentity& identity_;
};

} // namespace

Plugin makeMenuPlugin(const PluginDependencies& dependencies) {
    auto commands = std::make_shared<MenuCommands>(dependencies);
    MenuCommands& c = *commands;
    // Adds at a fixed place, or at the call's `position` when there is none.
    auto insertAt = [&c](std::optional<std::size_t> fixed) {
        return c.on(kContainers,
                    [fixed](const CommandCall& call, MenuFactory& f,
                            const MenuNode::Ptr& node) -> MenuAnswer {
                        std::size_t position = fixed.value_or(0);
                        if (!fixed) {
                            auto given = argument<std::size_t>(call, "position");
                            if (!given) {
                                return std::unexpected(given.error());
                            }
                            position = *given;
                        }
                        return MenuCommands::add(call, f, *node, position);
                    });
    };
    auto noMeaningHere = [](const CommandCall&, MenuFactory&, const MenuNode::Ptr&) -> MenuAnswer {
        // The application's Window and Help menus are ideas of macOS's menu bar; a GTK window
        // has neither.
        return Json();
    };

    Plugin plugin{.name = "menu"};
    auto ui = [&plugin](std::string_view name, CommandHandler handler) {
        plugin.commands.push_back(
            Command{name, Runs::OnUiThread, [handler = std::move(handler)](CommandCall& call) {
                        if (!menuTextsWithinBound(call.payload)) {
                            call.respond(fail(std::string(kMenuTextTooLong)));
                            return;
                        }
                        handler(call);
                    }});
    };
    ui("new",
       c.plain([](MenuCommands& self, const CommandCall& call) { return self.create(call); }));
    ui("create_default", c.plain([](MenuCommands& self, const CommandCall& call) {
        return self.createDefault(call);
    }));
    ui("append", insertAt(SIZE_MAX));
    ui("prepend", insertAt(0));
    ui("insert", insertAt(std::nullopt));
    ui("remove",
       c.on(kContainers,
            [](const CommandCall& call, MenuFactory& f, const MenuNode::Ptr& node) -> MenuAnswer {
                auto reference =
                    argumentWith<std::pair<ResourceId, std::string>>(call, "item", decodeReference);
                if (!reference) {
                    return std::unexpected(reference.error());
                }
                auto kind = menu::kindFromName(reference->second);
                if (!kind) {
                    return std::unexpected(invalidMenuResource(reference->first));
                }
                auto item = f.held(reference->first, *kind);
                if (!item) {
                    return std::unexpected(item.error());
                }
                if (auto removed = node->remove(**item); !removed) {
                    return std::unexpected(menuError(removed.error()));
                }
                return Json();
            }));
    ui("remove_at",
       c.on(kContainers,
            [&c](const CommandCall& call, MenuFactory&, const MenuNode::Ptr& node) -> MenuAnswer {
                auto position = argument<std::size_t>(call, "position");
                if (!position) {
                    return std::unexpected(position.error());
                }
                MenuNode::Ptr removed = node->removeAt(*position);
                return removed ? c.triple(call, removed) : MenuAnswer(Json());
            }));
    ui("items",
       c.on(kContainers,
            [&c](const CommandCall& call, MenuFactory&, const MenuNode::Ptr& node) -> MenuAnswer {
                Json all = Json::array();
                for (const MenuNode::Ptr& child : node->children()) {
                    auto entry = c.triple(call, child);
                    if (!entry) {
                        return entry;
                    }
                    all.push_back(std::move(*entry));
                }
                return all;
            }));
    ui("get",
       c.on(kContainers,
            [&c](const CommandCall& call, MenuFactory&, const MenuNode::Ptr& node) -> MenuAnswer {
                auto id = argument<std::string>(call, "id");
                if (!id) {
                    return std::unexpected(id.error());
                }
                MenuNode::Ptr found = node->find(*id);
                return found ? c.triple(call, found) : MenuAnswer(Json());
            }));
    ui("popup",
       c.on(kContainers,
            [&c](const CommandCall& call, MenuFactory&, const MenuNode::Ptr& node) -> MenuAnswer {
                auto window = c.window(call);
                if (!window) {
                    return std::unexpected(window.error());
                }
                auto at = optionalArgument<Json>(call, "at");
                if (!at) {
                    return std::unexpected(at.error());
                }
                std::optional<LogicalPosition> point;
                if (*at) {
                    auto position = decodePopupPosition(**at);
                    if (!position) {
                        return std::unexpected(
                            detail::invalidArgs("at", call.command, position.error()));
                    }
                    const double scale = (*window)->scaleFactor();
                    point = std::visit(
                        [scale](const auto& p) {
                            if constexpr (std::is_same_v<std::decay_t<decltype(p)>,
                                                         LogicalPosition>) {
                                return p;
                            } else {
                                return toLogical(p, scale);
                            }
                        },
                        *position);
                }
                if (auto shown = c.menus().popup(node, **window, point); !shown) {
                    return std::unexpected(menuError(shown.error()));
                }
                return Json();
            }));
    ui("set_as_app_menu",
       c.on({Kind::Menu},
            [&c](const CommandCall& call, MenuFactory&, const MenuNode::Ptr& node) -> MenuAnswer {
                return c.heldOrNull(call, c.menus().setApplicationMenu(node));
            }));
    ui("set_as_window_menu",
       c.on({Kind::Menu},
            [&c](const CommandCall& call, MenuFactory&, const MenuNode::Ptr& node) -> MenuAnswer {
                auto window = c.window(call);
                if (!window) {
                    return std::unexpected(window.error());
                }
                return c.heldOrNull(call, c.menus().setWindowMenu(**window, node));
            }));
    ui("set_as_windows_menu_for_nsapp", c.on({Kind::Submenu}, noMeaningHere));
    ui("set_as_help_menu_for_nsapp", c.on({Kind::Submenu}, noMeaningHere));
    ui("text",
       c.on(kTitled,
            [&c](const CommandCall&, MenuFactory&, const MenuNode::Ptr& node) -> MenuAnswer {
                return menu::shownText(*node, c.os(), c.menus().appName());
            }));
    ui("set_text",
       c.on(kTitled,
            [](const CommandCall& call, MenuFactory&, const MenuNode::Ptr& node) -> MenuAnswer {
                auto text = argument<std::string>(call, "text");
                if (!text) {
                    return std::unexpected(text.error());
                }
                node->setText(std::move(*text));
                return Json();
            }));
    ui("is_enabled", c.on(kSwitchable,
                          [](const CommandCall&, MenuFactory&,
                             const MenuNode::Ptr& node) -> MenuAnswer { return node->enabled(); }));
    ui("set_enabled",
       c.on(kSwitchable,
            [](const CommandCall& call, MenuFactory&, const MenuNode::Ptr& node) -> MenuAnswer {
                auto enabled = argument<bool>(call, "enabled");
                if (!enabled) {
                    return std::unexpected(enabled.error());
                }
                node->setEnabled(*enabled);
                return Json();
            }));
    ui("set_accelerator",
       c.on(kWithShortcut,
            [&c](const CommandCall& call, MenuFactory&, const MenuNode::Ptr& node) -> MenuAnswer {
                auto accelerator = optionalArgument<std::string>(call, "accelerator");
                if (!accelerator) {
                    return std::unexpected(accelerator.error());
                }
                if (auto set = node->setAccelerator(std::move(*accelerator), c.os()); !set) {
                    return std::unexpected(menuError(set.error()));
                }
                return Json();
            }));
    ui("is_checked", c.on({Kind::Check},
                          [](const CommandCall&, MenuFactory&,
                             const MenuNode::Ptr& node) -> MenuAnswer { return node->checked(); }));
    ui("set_checked",
       c.on({Kind::Check},
            [](const CommandCall& call, MenuFactory&, const MenuNode::Ptr& node) -> MenuAnswer {
                auto checked = argument<bool>(call, "checked");
                if (!checked) {
                    return std::unexpected(checked.error());
                }
                node->setChecked(*checked);
                return Json();
            }));
    ui("set_icon",
       c.on({Kind::Icon},
            [](const CommandCall& call, MenuFactory& f, const MenuNode::Ptr& node) -> MenuAnswer {
                // "icon or null": absent is null, and removes the icon.
                auto given = optionalArgument<Json>(call, "icon");
                if (!given) {
                    return std::unexpected(given.error());
                }
                auto icon = f.icon(given->value_or(Json()), "icon");
                if (!icon) {
                    return std::unexpected(icon.error());
                }
                node->setIcon(std::move(*icon));
                return Json();
            }));
    return plugin;
}

} // namespace dovrel
