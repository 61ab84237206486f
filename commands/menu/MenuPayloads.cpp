// Decoding menu payloads and making the objects they describe.
#include "commands/menu/MenuPayloads.h"

#include "base/JsonDecode.h"
#include "bridge/CommandArguments.h"
#include "commands/image/ImagePlugin.h"

#include <algorithm>
#include <array>

namespace dovrel {

using menu::Kind;
using menu::MenuNode;
using Json = nlohmann::json;

namespace {

// An items-list entry that is neither a reference nor any payload.
const Error kNoVariant{"data did not match any variant of untagged enum MenuItemEntry"};

// Icon names pages may give, as names of the freedesktop icon theme. Others show no picture:
// the name is not handed to the theme lookup, which would take it as part of a file name.
constexpr std::array<std::pair<std::string_view, std::string_view>, 24> kThemeIcons = {{
    {"Add", "list-add"},
    {"Remove", "list-remove"},
    {"Folder", "folder"},
    {"Home", "go-home"},
    {"Info", "dialog-information"},
    {"Caution", "dialog-warning"},
    {"Computer", "computer"},
    {"Network", "network-workgroup"},
    {"User", "avatar-default"},
    {"UserAccounts", "system-users"},
    {"UserGroup", "system-users"},
    {"Refresh", "view-refresh"},
    {"RefreshFreestanding", "view-refresh"},
    {"GoLeft", "go-previous"},
    {"GoRight", "go-next"},
    {"TrashEmpty", "user-trash"},
    {"TrashFull", "user-trash-full"},
    {"LockLocked", "changes-prevent"},
    {"LockUnlocked", "changes-allow"},
    {"StopProgress", "process-stop"},
    {"StopProgressFreestanding", "process-stop"},
    {"EnterFullScreen", "view-fullscreen"},
    {"ExitFullScreen", "view-restore"},
    {"PreferencesGeneral", "preferences-system"},
}};

// Member `name` of `object` decoded as T; absent or null is nothing.
template <typename T>
Result<std::optional<T>> optionalMember(const Json& object, const char* name) {
    auto it = object.find(name);
    if (it == object.end() || it->is_null()) {
        return std::optional<T>();
    }
    auto decoded = json::Decoder<T>::decode(*it);
    if (!decoded) {
        return std::unexpected(decoded.error());
    }
    return std::optional<T>(std::move(*decoded));
}

template <typename T>
Result<T> requiredMember(const Json& object, const char* name) {
    auto value = optionalMember<T>(object, name);
    if (!value) {
        return std::unexpected(value.error());
    }
    if (!*value) {
        return std::unexpected(json::missingField(name));
    }
    return std::move(**value);
}

// The payload kind of an items-list entry, from the members only it has.
std::optional<Kind> payloadKind(const Json& entry) {
    if (entry.contains("item")) {
        return Kind::Predefined;
    }
    if (entry.contains("checked")) {
        return Kind::Check;
    }
    if (entry.contains("icon")) {
        return Kind::Icon;
    }
    if (entry.contains("items")) {
        return entry.contains("text") ? Kind::Submenu : Kind::Menu;
    }
    if (entry.contains("text")) {
        return Kind::MenuItem;
    }
    return std::nullopt;
}

} // namespace

Error tooManyMenuObjects() {
    return Error{"menu error: at most " + std::to_string(kMaxMenuObjects) +
                 " menu objects can exist at once; close some first"};
}

bool menuTextsWithinBound(const Payload& payload) {
    const auto* root = std::get_if<Json>(&payload);
    if (root == nullptr) {
        return true;
    }
    std::vector<const Json*> pending = {root};
    while (!pending.empty()) {
        const Json* value = pending.back();
        pending.pop_back();
        if (value->is_string()) {
            if (value->get_ref<const std::string&>().size() > kMaxMenuText) {
                return false;
            }
        } else if (value->is_object()) {
            for (auto it = value->begin(); it != value->end(); ++it) {
                if (it.key().size() > kMaxMenuText) {
                    return false;
                }
                pending.push_back(&it.value());
            }
        } else if (value->is_array()) {
            for (const Json& element : *value) {
                pending.push_back(&element);
            }
        }
    }
    return true;
}

Error menuError(const Error& inner) {
    return Error{"menu error: " + inner.description};
}

Error invalidMenuResource(ResourceId rid) {
    return Error{"The resource id " + std::to_string(rid) + " is invalid."};
}

Result<PopupPosition> decodePopupPosition(const Json& value) {
    const std::vector<std::string> variants = {"Physical", "Logical"};
    if (!value.is_object() || value.size() != 1) {
        return std::unexpected(json::invalidType(value, "enum Position"));
    }
    // The key and value of the object's one member, read through an iterator into the object
    // itself (an `items()` entry is a temporary whose key would not outlive this line).
    const auto member = value.begin();
    const std::string& name = member.key();
    const Json& point = member.value();
    if (!point.is_object()) {
        return std::unexpected(json::invalidType(point, "struct Position"));
    }
    auto x = requiredMember<double>(point, "x");
    if (!x) {
        return std::unexpected(x.error());
    }
    auto y = requiredMember<double>(point, "y");
    if (!y) {
        return std::unexpected(y.error());
    }
    // A page may send any number: far past every screen is as good as the edge of the range,
    // and converting an out-of-range number to an integer would be undefined.
    constexpr double kFar = 1e7;
    const double px = std::clamp(*x, -kFar, kFar);
    const double py = std::clamp(*y, -kFar, kFar);
    if (name == "Logical") {
        return LogicalPosition{px, py};
    }
    if (name == "Physical") {
        return PhysicalPosition{static_cast<std::int32_t>(px), static_cast<std::int32_t>(py)};
    }
    return std::unexpected(json::unknownVariant(name, variants));
}

Error MenuFactory::argumentError(std::string_view key, const Error& inner) const {
    return detail::invalidArgs(key, c_.command, itemsDepth_ > 0 ? kNoVariant : inner);
}

Result<MenuNode::Ptr> MenuFactory::held(ResourceId rid, std::optional<Kind> kind) const {
    auto object = std::dynamic_pointer_cast<MenuResource>(c_.store.get(rid));
    if (!object || (kind && object->node()->kind() != *kind)) {
        return std::unexpected(invalidMenuResource(rid));
    }
    return object->node();
}

Result<std::optional<MenuIcon>> MenuFactory::icon(const Json& value, std::string_view key) {
    if (value.is_null()) {
        return std::optional<MenuIcon>();
    }
    if (value.is_string()) {
        MenuIcon icon;
        const auto name = value.get<std::string>();
        for (const auto& [known, themeName] : kThemeIcons) {
            if (known == name) {
                icon.themeName = themeName;
            }
        }
        return std::optional<MenuIcon>(std::move(icon));
    }
    if (value.is_array()) {
        return fail("expected RGBA image data, found raw bytes");
    }
    std::shared_ptr<ImageResource> image;
    if (value.is_number()) {
        auto rid = json::Decoder<ResourceId>::decode(value);
        if (!rid) {
            return std::unexpected(argumentError(key, rid.error()));
        }
        image = std::dynamic_pointer_cast<ImageResource>(c_.store.get(*rid));
        if (!image) {
            return std::unexpected(invalidMenuResource(*rid));
        }
    } else if (value.is_object()) {
        auto rgba = requiredMember<std::vector<std::uint8_t>>(value, "rgba");
        if (!rgba) {
            return std::unexpected(argumentError(key, rgba.error()));
        }
        auto width = requiredMember<std::uint32_t>(value, "width");
        if (!width) {
            return std::unexpected(argumentError(key, width.error()));
        }
        auto height = requiredMember<std::uint32_t>(value, "height");
        if (!height) {
            return std::unexpected(argumentError(key, height.error()));
        }
        auto made = ImageResource::make(std::move(*rgba), *width, *height);
        if (!made) {
            return std::unexpected(made.error());
        }
        image = std::move(*made);
    } else {
        return std::unexpected(argumentError(key, json::invalidType(value, "enum Icon")));
    }
    // The pixels stay with the image object, which the icon keeps alive, charged to the calling
    // web view's store for as long as the icon lives: closing the image's own id, or making the
    // image inline, does not free the page of their cost.
    auto charge = c_.store.reserve(image->footprint());
    if (!charge) {
        return std::unexpected(charge.error());
    }
    struct ChargedImage {
        std::shared_ptr<ImageResource> image;
        ResourceStore::Reservation charge;
    };
    auto held = std::make_shared<const ChargedImage>(ChargedImage{image, std::move(*charge)});
    return std::optional<MenuIcon>(MenuIcon{.themeName = {},
                                            .rgba = {held, &held->image->rgba()},
                                            .width = image->width(),
                                            .height = image->height()});
}

Result<menu::AboutRecord> MenuFactory::aboutRecord(const Json& value, std::string_view key) {
    menu::AboutRecord about;
    if (value.is_null()) {
        return about;
    }
    if (!value.is_object()) {
        return std::unexpected(
            argumentError(key, json::invalidType(value, "struct AboutMetadata")));
    }
    const std::pair<const char*, std::optional<std::string> menu::AboutRecord::*> texts[] = {
        {"name", &menu::AboutRecord::name},
        {"version", &menu::AboutRecord::version},
        {"shortVersion", &menu::AboutRecord::shortVersion},
        {"comments", &menu::AboutRecord::comments},
        {"copyright", &menu::AboutRecord::copyright},
        {"license", &menu::AboutRecord::license},
        {"website", &menu::AboutRecord::website},
        {"websiteLabel", &menu::AboutRecord::websiteLabel},
        {"credits", &menu::AboutRecord::credits},
    };
    for (const auto& [name, member] : texts) {
        auto text = optionalMember<std::string>(value, name);
        if (!text) {
            return std::unexpected(argumentError(key, text.error()));
        }
        about.*member = std::move(*text);
    }
    auto authors = optionalMember<std::vector<std::string>>(value, "authors");
    if (!authors) {
        return std::unexpected(argumentError(key, authors.error()));
    }
    about.authors = authors->value_or(std::vector<std::string>{});
    if (auto it = value.find("icon"); it != value.end()) {
        // An image argument: a string would be a file path, which is not read.
        if (it->is_string()) {
            return fail("expected RGBA image data, found a file path");
        }
        auto picture = icon(*it, key);
        if (!picture) {
            return std::unexpected(picture.error());
        }
        about.icon = std::move(*picture);
    }
    return about;
}

Result<MenuNode::Ptr> MenuFactory::create(Kind kind, const Json& given, std::string_view key,
                                          std::optional<Channel> handler) {
    const Json& options = given.is_null() ? Json::object() : given;
    auto wrong = [&](const Error& inner) {
        return std::unexpected(argumentError(key, inner));
    };
    if (!options.is_object()) {
        return wrong(json::invalidType(options, "a map"));
    }
    if (MenuNode::liveCount() >= kMaxMenuObjects) {
        return std::unexpected(tooManyMenuObjects());
    }
    auto id = optionalMember<std::string>(options, "id");
    if (!id) {
        return wrong(id.error());
    }
    if (kind == Kind::Predefined) {
        auto item = options.find("item");
        if (item == options.end() || item->is_null()) {
            return fail("the `item` option is required for a `Predefined` menu item");
        }
        menu::PredefinedItem predefined = menu::PredefinedItem::About;
        std::optional<menu::AboutRecord> about;
        if (item->is_string()) {
            auto named = menu::predefinedItemNamed(item->get<std::string>());
            if (!named) {
                return wrong(
                    json::unknownVariant(item->get<std::string>(), menu::predefinedItemNames()));
            }
            predefined = *named;
        } else if (item->is_object() && item->size() == 1 && item->contains("About")) {
            auto record = aboutRecord(item->at("About"), key);
            if (!record) {
                return std::unexpected(record.error());
            }
            about = std::move(*record);
        } else {
            return wrong(json::invalidType(*item, "enum PredefinedMenuItemKind"));
        }
        auto text = optionalMember<std::string>(options, "text");
        if (!text) {
            return wrong(text.error());
        }
        auto node = MenuNode::make(kind, id->value_or(""));
        node->setPredefined(predefined, std::move(about));
        node->setText(text->value_or(""));
        return node;
    }

    auto node = MenuNode::make(kind, id->value_or(""));
    if (kind != Kind::Menu) {
        auto text = requiredMember<std::string>(options, "text");
        if (!text) {
            return wrong(text.error());
        }
        node->setText(std::move(*text));
        auto enabled = optionalMember<bool>(options, "enabled");
        if (!enabled) {
            return wrong(enabled.error());
        }
        node->setEnabled(enabled->value_or(true));
    }
    if (node->holdsChildren()) {
        if (auto list = options.find("items"); list != options.end() && !list->is_null()) {
            auto children = items(*list, key);
            if (!children) {
                return std::unexpected(children.error());
            }
            if (auto added = node->insert(0, *children); !added) {
                return std::unexpected(menuError(added.error()));
            }
        }
        return node;
    }
    auto accelerator = optionalMember<std::string>(options, "accelerator");
    if (!accelerator) {
        return wrong(accelerator.error());
    }
    if (auto set = node->setAccelerator(std::move(*accelerator), c_.os); !set) {
        return std::unexpected(menuError(set.error()));
    }
    if (kind == Kind::Check) {
        auto checked = requiredMember<bool>(options, "checked");
        if (!checked) {
            return wrong(checked.error());
        }
        node->setChecked(*checked);
    }
    if (kind == Kind::Icon) {
        auto picture = icon(options.value("icon", Json()), key);
        if (!picture) {
            return std::unexpected(picture.error());
        }
        node->setIcon(std::move(*picture));
    }
    if (!handler) {
        if (auto it = options.find("handler"); it != options.end() && !it->is_null()) {
            auto channel = c_.channel(*it);
            if (!channel) {
                return wrong(channel.error());
            }
            handler = std::move(*channel);
        }
    }
    if (handler) {
        node->setClickHandler([channel = std::move(*handler)](const std::string& id) mutable {
            channel.send(Json(id).dump());
        });
    }
    return node;
}

Result<std::vector<MenuNode::Ptr>> MenuFactory::items(const Json& list, std::string_view key) {
    if (!list.is_array()) {
        return std::unexpected(argumentError(key, json::invalidType(list, "a sequence")));
    }
    std::vector<MenuNode::Ptr> out;
    out.reserve(list.size());
    for (const Json& entry : list) {
        if (entry.is_array()) {
            // A reference: [rid, kind].
            if (entry.size() != 2 || !entry[0].is_number_integer() || !entry[1].is_string()) {
                return std::unexpected(argumentError(key, kNoVariant));
            }
            auto rid = json::Decoder<ResourceId>::decode(entry[0]);
            if (!rid) {
                return std::unexpected(argumentError(key, kNoVariant));
            }
            auto kind = menu::kindFromName(entry[1].get<std::string>());
            if (!kind) {
                return std::unexpected(invalidMenuResource(*rid));
            }
            auto node = held(*rid, *kind);
            if (!node) {
                return std::unexpected(node.error());
            }
            out.push_back(std::move(*node));
            continue;
        }
        const std::optional<Kind> kind = entry.is_object() ? payloadKind(entry) : std::nullopt;
        if (!kind) {
            return std::unexpected(argumentError(key, kNoVariant));
        }
        ++itemsDepth_;
        auto node = create(*kind, entry, key);
        --itemsDepth_;
        if (!node) {
            return std::unexpected(node.error());
        }
        out.push_back(std::move(*node));
    }
    return out;
}

} // namespace dovrel
