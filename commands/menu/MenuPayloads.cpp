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

// The payload kind of an items-list entry, from the members only it has.
std::optional<Kind> payloadKind(const Json& entry) {
    // The order of these tests decides the kind, because `text` occurs in several payloads and is
    // therefore tested last. Only presence counts, not the value: {"text": "Open", "icon": null}
    // is an Icon entry, and {"item": null} is a Predefined one that fillPredefined then refuses.
    if (entry.contains("item")) {
        return Kind::Predefined;
    }
    if (entry.contains("checked")) {
        return Kind::Check;
    }
    if (entry.contains("icon")) {
        return Kind::Icon;
    }
    // A list of children with a title is a submenu, without one a menu: {"text": "File", "items":
    // []} gives Submenu, {"items": []} gives Menu.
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
    // A payload of plain bytes has no JSON strings to measure, so it passes.
    const auto* root = std::get_if<Json>(&payload);
    if (root == nullptr) {
        return true;
    }
    // The values still to visit are kept in a vector instead of on the call stack, so a deeply
    // nested payload costs heap memory and not stack depth. The pointers lead into the payload,
    // which must not change during the walk.
    std::vector<const Json*> pending = {root};
    while (!pending.empty()) {
        const Json* value = pending.back();
        pending.pop_back();
        if (value->is_string()) {
            // Size is in bytes, not characters, and the bound itself is allowed: 4096 bytes pass,
            // 4097 fail. A text of 2000 characters at three UTF-8 bytes each has 6000 and fails.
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

// Takes an object with exactly one member, whose name is the unit: {"Logical": {"x": 10, "y":
// 20}}. The point is decoded before the name is compared, so an unknown unit with a bad point is
// reported as a bad point.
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
    DOVREL_TRY_ASSIGN(const double x,
                      json::requiredMember<double>(point, "x", json::NullMember::IsAbsent));
    DOVREL_TRY_ASSIGN(const double y,
                      json::requiredMember<double>(point, "y", json::NullMember::IsAbsent));
    // A page may send any number: far past every screen is as good as the edge of the range,
    // and converting an out-of-range number to an integer would be undefined.
    constexpr double kFar = 1e7;
    const double px = std::clamp(x, -kFar, kFar);
    const double py = std::clamp(y, -kFar, kFar);
    if (name == "Logical") {
        return LogicalPosition{px, py};
    }
    if (name == "Physical") {
        // The clamp above keeps both values within ten million either way, which fits a 32-bit
        // integer. The cast drops the fraction toward zero: 12.9 becomes 12 and -3.7 becomes -3.
        return PhysicalPosition{static_cast<std::int32_t>(px), static_cast<std::int32_t>(py)};
    }
    return std::unexpected(json::unknownVariant(name, variants));
}

Result<ItemReference> decodeItemReference(const Json& value) {
    if (!value.is_array() || value.size() != 2) {
        return std::unexpected(json::invalidType(value, "a tuple of size 2"));
    }
    DOVREL_TRY_ASSIGN(ResourceId rid, json::Decoder<ResourceId>::decode(value[0]));
    DOVREL_TRY_ASSIGN(std::string kind, json::Decoder<std::string>::decode(value[1]));
    // An unknown kind name is not a decoding error. It leaves `kind` empty, and held() later
    // answers with the invalid resource id message, so the page hears about the id and not about
    // the shape of its argument.
    return ItemReference{.rid = rid, .kind = menu::kindFromName(kind)};
}

// Inside an items list the precise reason is replaced by the no-variant error. A Check payload
// without `text` is reported as a missing member when created directly, but as an entry matching
// no variant when it stands in a list. Messages made with fail(), and those about resource ids, do
// not pass through here and keep their words at any depth.
Error MenuFactory::argumentError(std::string_view key, const Error& inner) const {
    return detail::invalidArgs(key, c_.command, itemsDepth_ > 0 ? kNoVariant : inner);
}

Result<MenuNode::Ptr> MenuFactory::held(ResourceId rid, Kind kind) const {
    // An id that yields no object, an id of another resource type such as an image, and a menu
    // object of a different kind all end in the same error. The cast gives null for the first two,
    // so the kind is read only from a real menu object.
    auto object = std::dynamic_pointer_cast<MenuResource>(c_.store.get(rid));
    if (!object || object->node()->kind() != kind) {
        return std::unexpected(invalidMenuResource(rid));
    }
    return object->node();
}

Result<MenuNode::Ptr> MenuFactory::held(const ItemReference& reference) const {
    if (!reference.kind) {
        return std::unexpected(invalidMenuResource(reference.rid));
    }
    return held(reference.rid, *reference.kind);
}

// Null gives an empty optional, meaning no icon. A string gives an icon even when its name is not
// in the table; that icon then has neither a theme name nor pixels. Numbers and objects both lead
// to an ImageResource and share the charging step at the end.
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
    // Refused with its own message ahead of the general type error below, since an array here
    // would be encoded or unlabelled bytes without a width and height.
    if (value.is_array()) {
        return fail("expected RGBA image data, found raw bytes");
    }
    const auto wrong = [this, key](const Error& inner) {
        return argumentError(key, inner);
    };
    std::shared_ptr<ImageResource> image;
    if (value.is_number()) {
        DOVREL_TRY_ASSIGN(ResourceId rid,
                          reworded(json::Decoder<ResourceId>::decode(value), wrong));
        image = std::dynamic_pointer_cast<ImageResource>(c_.store.get(rid));
        if (!image) {
            return std::unexpected(invalidMenuResource(rid));
        }
    } else if (value.is_object()) {
        constexpr auto kNull = json::NullMember::IsAbsent;
        DOVREL_TRY_ASSIGN(
            auto rgba,
            reworded(json::requiredMember<std::vector<std::uint8_t>>(value, "rgba", kNull), wrong));
        DOVREL_TRY_ASSIGN(
            auto width,
            reworded(json::requiredMember<std::uint32_t>(value, "width", kNull), wrong));
        DOVREL_TRY_ASSIGN(
            auto height,
            reworded(json::requiredMember<std::uint32_t>(value, "height", kNull), wrong));
        // make() checks the pixel count against the size: 16 x 16 needs 1024 bytes. Its error goes
        // back unchanged, without the argument name.
        DOVREL_TRY_ASSIGN(image, ImageResource::make(std::move(rgba), width, height));
    } else {
        return std::unexpected(argumentError(key, json::invalidType(value, "enum Icon")));
    }
    // The pixels stay with the image object, which the icon keeps alive, charged to the calling
    // web view's store for as long as the icon lives: closing the image's own id, or making the
    // image inline, does not free the page of their cost.
    DOVREL_TRY_ASSIGN(auto charge, c_.store.reserve(image->footprint()));
    // Ties the charge to the pixels' lifetime: both sit in one shared object, so the reservation
    // is given up only when the last icon copy lets go of it.
    struct ChargedImage {
        std::shared_ptr<ImageResource> image;
        ResourceStore::Reservation charge;
    };
    auto held = std::make_shared<const ChargedImage>(ChargedImage{image, std::move(charge)});
    // `rgba` is an aliasing shared_ptr: it points at the pixel vector but owns the whole
    // ChargedImage. Pointing it at the image alone would release the charge at the end of this
    // function while the icon still used the pixels.
    return std::optional<MenuIcon>(MenuIcon{.themeName = {},
                                            .rgba = {held, &held->image->rgba()},
                                            .width = image->width(),
                                            .height = image->height()});
}

Result<AboutInfo> MenuFactory::aboutInfo(const Json& value, std::string_view key) {
    AboutInfo about;
    if (value.is_null()) {
        return about;
    }
    const auto wrong = [this, key](const Error& inner) {
        return argumentError(key, inner);
    };
    if (!value.is_object()) {
        return std::unexpected(wrong(json::invalidType(value, "struct AboutMetadata")));
    }
    // Pairs each JSON member name with the field it fills, so one loop decodes them all. A new
    // optional text field needs only a row here.
    const std::pair<const char*, std::optional<std::string> AboutInfo::*> texts[] = {
        {"name", &AboutInfo::name},
        {"version", &AboutInfo::version},
        {"shortVersion", &AboutInfo::shortVersion},
        {"comments", &AboutInfo::comments},
        {"copyright", &AboutInfo::copyright},
        {"license", &AboutInfo::license},
        {"website", &AboutInfo::website},
        {"websiteLabel", &AboutInfo::websiteLabel},
        {"credits", &AboutInfo::credits},
    };
    for (const auto& [name, member] : texts) {
        DOVREL_TRY_ASSIGN(about.*member,
                          reworded(json::optionalMember<std::string>(value, name), wrong));
    }
    DOVREL_TRY_ASSIGN(
        auto authors,
        reworded(json::optionalMember<std::vector<std::string>>(value, "authors"), wrong));
    about.authors = authors.value_or(std::vector<std::string>{});
    if (const Json* picture = json::member(value, "icon")) {
        // An image argument: a string would be a file path, which is not read.
        if (picture->is_string()) {
            return fail("expected RGBA image data, found a file path");
        }
        // A null picture is fine: icon() turns it into no icon. An image id or inline pixels are
        // charged to the store just as for a menu item's icon.
        DOVREL_TRY_ASSIGN(about.icon, icon(*picture, key));
    }
    return about;
}

// Makes the node first and then fills it by kind; a failed fill returns the error and the
// half-filled node is not handed out. Payloads in items lists come back here through fillChildren
// and items(), so the steps below apply at every level of nesting.
Result<MenuNode::Ptr> MenuFactory::create(Kind kind, const Json& given, std::string_view key,
                                          std::optional<Channel> handler) {
    // Null options are read as an empty object. A Menu can be made that way and has no children,
    // while a MenuItem fails on its missing `text` and not on the type of its options. The object
    // is static because `options` may refer to it for the whole call.
    static const Json kNoOptions = Json::object();
    const Json& options = given.is_null() ? kNoOptions : given;
    if (!options.is_object()) {
        return std::unexpected(argumentError(key, json::invalidType(options, "a map")));
    }
    // Checked before each object is made, nested ones included, so a single large items list
    // cannot pass the limit. With 65535 live objects one more is made; with 65536 it is refused.
    if (c_.nodes.live() >= kMaxMenuObjects) {
        return std::unexpected(tooManyMenuObjects());
    }
    const auto wrong = [this, key](const Error& inner) {
        return argumentError(key, inner);
    };
    DOVREL_TRY_ASSIGN(auto id, reworded(json::optionalMember<std::string>(options, "id"), wrong));
    auto node = c_.nodes.make(kind, id.value_or(""));
    switch (kind) {
    case Kind::Predefined:
        DOVREL_TRY(fillPredefined(*node, options, key));
        break;
    case Kind::Menu:
        DOVREL_TRY(fillChildren(*node, options, key));
        break;
    case Kind::Submenu:
        DOVREL_TRY(fillTitle(*node, options, key));
        DOVREL_TRY(fillChildren(*node, options, key));
        break;
    case Kind::MenuItem:
    case Kind::Check:
    case Kind::Icon:
        DOVREL_TRY(fillTitle(*node, options, key));
        // Only these three kinds use `handler`. For Predefined, Menu and Submenu one given by the
        // call is dropped unused.
        DOVREL_TRY(fillAction(*node, options, key, std::move(handler)));
        break;
    }
    return node;
}

Result<void> MenuFactory::fillPredefined(MenuNode& node, const Json& options,
                                         std::string_view key) {
    const Json* item = json::member(options, "item");
    if (item == nullptr || item->is_null()) {
        return fail("the `item` option is required for a `Predefined` menu item");
    }
    const auto wrong = [this, key](const Error& inner) {
        return argumentError(key, inner);
    };
    // About is the starting value for the object form, {"About": {...}}, which sets only `about`.
    // The string form overwrites it with the named item and leaves `about` empty, whereas
    // {"About": null} gives an AboutInfo with nothing filled in.
    menu::PredefinedItem predefined = menu::PredefinedItem::About;
    std::optional<AboutInfo> about;
    if (item->is_string()) {
        auto named = menu::predefinedItemNamed(item->get<std::string>());
        if (!named) {
            return std::unexpected(
                wrong(json::unknownVariant(item->get<std::string>(), menu::predefinedItemNames())));
        }
        predefined = *named;
    } else if (item->is_object() && item->size() == 1 && item->contains("About")) {
        DOVREL_TRY_ASSIGN(about, aboutInfo(item->at("About"), key));
    } else {
        return std::unexpected(wrong(json::invalidType(*item, "enum PredefinedMenuItemKind")));
    }
    DOVREL_TRY_ASSIGN(auto text,
                      reworded(json::optionalMember<std::string>(options, "text"), wrong));
    // The node is changed only after everything has been decoded. Unlike the other titled kinds, a
    // predefined item may lack `text`, which is then stored as an empty string.
    node.setPredefined(predefined, std::move(about));
    node.setText(text.value_or(""));
    return {};
}

Result<void> MenuFactory::fillTitle(MenuNode& node, const Json& options, std::string_view key) {
    const auto wrong = [this, key](const Error& inner) {
        return argumentError(key, inner);
    };
    // A null `text` counts as missing and fails, but an empty string is accepted. `enabled` may be
    // left out and is then true.
    DOVREL_TRY_ASSIGN(auto text, reworded(json::requiredMember<std::string>(
                                              options, "text", json::NullMember::IsAbsent),
                                          wrong));
    node.setText(std::move(text));
    DOVREL_TRY_ASSIGN(auto enabled,
                      reworded(json::optionalMember<bool>(options, "enabled"), wrong));
    node.setEnabled(enabled.value_or(true));
    return {};
}

Result<void> MenuFactory::fillChildren(MenuNode& node, const Json& options, std::string_view key) {
    const Json* list = json::member(options, "items");
    if (list == nullptr || list->is_null()) {
        return {};
    }
    // The whole list is resolved before the first insertion, so a bad entry leaves this node
    // without children. The node is new and empty, which makes position 0 right for the full list.
    DOVREL_TRY_ASSIGN(auto children, items(*list, key));
    return reworded(node.insert(0, children), menuError);
}

Result<void> MenuFactory::fillAction(MenuNode& node, const Json& options, std::string_view key,
                                     std::optional<Channel> handler) {
    const auto wrong = [this, key](const Error& inner) {
        return argumentError(key, inner);
    };
    DOVREL_TRY_ASSIGN(auto accelerator,
                      reworded(json::optionalMember<std::string>(options, "accelerator"), wrong));
    // The accelerator is interpreted for the OS profile of the context, so the same text can have
    // a different outcome on another system. A refusal is reported as a menu error, not as an
    // argument error.
    DOVREL_TRY(reworded(node.setAccelerator(std::move(accelerator), c_.os), menuError));
    if (node.kind() == Kind::Check) {
        DOVREL_TRY_ASSIGN(
            auto checked,
            reworded(json::requiredMember<bool>(options, "checked", json::NullMember::IsAbsent),
                     wrong));
        node.setChecked(checked);
    }
    if (node.kind() == Kind::Icon) {
        const Json* picture = json::member(options, "icon");
        // A missing `icon` is passed on as JSON null, so icon() has one path for missing and null
        // alike: no icon.
        DOVREL_TRY_ASSIGN(auto shown, icon(picture != nullptr ? *picture : Json(), key));
        node.setIcon(std::move(shown));
    }
    // The handler inside the options is looked at only when the call brought none, so a malformed
    // one goes unnoticed if the call has its own.
    if (!handler) {
        if (const Json* given = json::member(options, "handler"); given && !given->is_null()) {
            DOVREL_TRY_ASSIGN(handler, reworded(c_.channel(*given), wrong));
        }
    }
    if (handler) {
        // The click handler owns the channel from here on. It sends the item's id as JSON text, so
        // the id open arrives as a quoted string. The lambda is mutable because the channel is
        // moved in and notify() is called on that stored copy.
        node.setClickHandler([channel = std::move(*handler)](const std::string& id) mutable {
            channel.notify(Json(id).dump());
        });
    }
    return {};
}

// Resolves the entries in order, so the result matches the list position by position, and stops at
// the first one that fails. An array entry refers to an object the page already holds; an object
// entry is a payload for a new one.
Result<std::vector<MenuNode::Ptr>> MenuFactory::items(const Json& list, std::string_view key) {
    if (!list.is_array()) {
        return std::unexpected(argumentError(key, json::invalidType(list, "a sequence")));
    }
    std::vector<MenuNode::Ptr> out;
    out.reserve(list.size());
    for (const Json& entry : list) {
        if (entry.is_array()) {
            auto reference = decodeItemReference(entry);
            if (!reference) {
                // The decoder's own reason is dropped here: a malformed pair counts as an entry of
                // no known shape. A well-formed pair with a wrong id or kind fails in held()
                // instead, and keeps the message naming the id.
                return std::unexpected(argumentError(key, kNoVariant));
            }
            DOVREL_TRY_ASSIGN(auto node, held(*reference));
            out.push_back(std::move(node));
            continue;
        }
        const std::optional<Kind> kind = entry.is_object() ? payloadKind(entry) : std::nullopt;
        if (!kind) {
            return std::unexpected(argumentError(key, kNoVariant));
        }
        // The depth is raised only around create(), and lowered before its result is tested.
        // Testing first would return early on failure with the count still raised, and later
        // errors from this factory would lose their precise reason. A counter is used, not a flag,
        // because create() can come back here for nested lists.
        ++itemsDepth_;
        auto node = create(*kind, entry, key);
        --itemsDepth_;
        DOVREL_TRY(node);
        out.push_back(std::move(*node));
    }
    return out;
}

} // namespace dovrel
