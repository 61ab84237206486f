// Thread: UI. What pages send to build menus: new-object payloads by kind, items lists mixing
// references to held objects with payloads (created on the spot, recursively), icons and pop-up
// positions. Every error comes back in the words the page sees.
#pragma once

#include "base/Error.h"
#include "bridge/Channel.h"
#include "bridge/ResourceStore.h"
#include "menu/MenuTree.h"
#include "platform/Geometry.h"

#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <variant>

namespace dovrel {

// Thread: UI. A menu object a page holds by resource id.
class MenuResource final : public Resource {
public:
    explicit MenuResource(menu::MenuNode::Ptr node) : node_(std::move(node)) {}
    const menu::MenuNode::Ptr& node() const { return node_; }

private:
    menu::MenuNode::Ptr node_;
};

// At most this many menu objects exist at once (the default menu's included), however a page
// builds them: held by id, or created inside items lists that only the menus hold.
inline constexpr std::size_t kMaxMenuObjects = 65536;

// The refusal past kMaxMenuObjects.
Error tooManyMenuObjects();

// Every text a menu keeps (a text, an id, an accelerator, an About field) comes in a command's
// payload, and none may pass this many bytes.
inline constexpr std::size_t kMaxMenuText = 4096;
inline constexpr std::string_view kMenuTextTooLong =
    "menu error: a menu text, id, accelerator or About field holds at most 4096 bytes";
// Whether every string in `payload` (member names included) is within kMaxMenuText; one pass
// over the payload, without recursion.
bool menuTextsWithinBound(const Payload& payload);

// A pop-up position: logical, or physical pixels of the window.
using PopupPosition = std::variant<LogicalPosition, PhysicalPosition>;
Result<PopupPosition> decodePopupPosition(const nlohmann::json& value);

// A reference to a held object: [rid, kind]. `kind` is nothing when the name is none of the
// kinds' (no object is of that kind).
struct ItemReference {
    ResourceId rid;
    std::optional<menu::Kind> kind;
};
Result<ItemReference> decodeItemReference(const nlohmann::json& value);

// Makes menu objects from a page's payloads for one call.
class MenuFactory {
public:
    struct Context {
        std::string_view command;
        ResourceStore& store; // the calling web view's: references and image ids
        menu::MenuNodes& nodes;
        const OsProfile& os;
        // A channel from its argument text, bound to the calling page.
        std::function<Result<Channel>(const nlohmann::json&)> channel;
    };
    explicit MenuFactory(Context context) : c_(std::move(context)) {}

    // A new object of `kind` from `options` (null: none given); the argument is named `key`
    // in errors. `handler` comes from the call itself and wins over one inside the options.
    Result<menu::MenuNode::Ptr> create(menu::Kind kind, const nlohmann::json& options,
                                       std::string_view key, std::optional<Channel> handler = {});
    // The objects of an items list: held ones looked up, payloads created.
    Result<std::vector<menu::MenuNode::Ptr>> items(const nlohmann::json& list,
                                                   std::string_view key);
    // An icon: a theme icon by name, an image id, or RGBA pixels; null is none.
    Result<std::optional<MenuIcon>> icon(const nlohmann::json& value, std::string_view key);
    // The object `rid` as a held `kind`; "The resource id {} is invalid." otherwise.
    Result<menu::MenuNode::Ptr> held(ResourceId rid, menu::Kind kind) const;
    Result<menu::MenuNode::Ptr> held(const ItemReference& reference) const;

private:
    Error argumentError(std::string_view key, const Error& inner) const;
    // What each kind of object takes from its options.
    Result<void> fillPredefined(menu::MenuNode& node, const nlohmann::json& options,
                                std::string_view key);
    Result<void> fillTitle(menu::MenuNode& node, const nlohmann::json& options,
                           std::string_view key);
    Result<void> fillChildren(menu::MenuNode& node, const nlohmann::json& options,
                              std::string_view key);
    Result<void> fillAction(menu::MenuNode& node, const nlohmann::json& options,
                            std::string_view key, std::optional<Channel> handler);
    Result<AboutInfo> aboutInfo(const nlohmann::json& value, std::string_view key);

    Context c_;
    // Inside an items list a payload that fails to decode is an entry of no known shape.
    int itemsDepth_ = 0;
};

// "menu error: <inner description>"
Error menuError(const Error& inner);

// "The resource id {} is invalid."
Error invalidMenuResource(ResourceId rid);

} // namespace dovrel
