// Window settings written out in the settings format.
#include "app/WindowSettings.h"

namespace dovrel {
namespace {

using Json = nlohmann::ordered_json;

// Turns a WindowSettings into an ordered JSON object, one assignment per key, so the order of
// statements in toSettingsJson is the order of keys in the output. Optional members pass through
// the two overloads of optional, which write null instead of leaving the key out; the second
// overload takes a converter for values that need a JSON form of their own. Enumerations become
// text through name tables, and the page address is flattened to a single string by pageUrlText.
template <typename T>
Json optional(const std::optional<T>& value) {
    return value ? Json(*value) : Json(nullptr);
}

// The array carries no channel names, so the order r, g, b, a is all that tells a reader which
// number is which.
Json rgba(const Rgba& c) {
    return Json::array({c.r, c.g, c.b, c.a});
}

// The converter runs only when a value is present, so it never has to deal with absence. Each
// converter used here returns Json, which gives both branches of the conditional the same type.
template <typename T, typename F>
Json optional(const std::optional<T>& value, F&& convert) {
    return value ? convert(*value) : Json(nullptr);
}

} // namespace

// Visiting makes the compiler insist on a case for each alternative, so one added to PageUrl will
// not build until Visitor handles it. The text does not record which alternative it came from, so
// the variant cannot be rebuilt from it with certainty.
std::string pageUrlText(const PageUrl& url) {
    struct Visitor {
        std::string operator()(const ExternalPageUrl& u) const { return u.url.href(); }
        std::string operator()(const AppPagePath& p) const { return p.path; }
        std::string operator()(const CustomProtocolPageUrl& u) const { return u.url.href(); }
    };
    return std::visit(Visitor{}, url);
}

Json toSettingsJson(const WindowSettings& s) {
    // Each table is indexed by the integer value of its enumeration, so its entries must match the
    // enumerators in order and number: BackgroundThrottling::Suspend is 1 and gives "suspend". An
    // enumerator added without an entry would read past the end. Being static, the tables can be
    // used inside the lambdas below without a capture.
    static constexpr const char* kThemes[] = {"Light", "Dark"};
    static constexpr const char* kTitleBarStyles[] = {"Visible", "Transparent", "Overlay"};
    static constexpr const char* kThrottling[] = {"disabled", "suspend", "throttle"};
    static constexpr const char* kScrollBarStyles[] = {"default", "fluentOverlay"};

    Json j;
    j["label"] = s.label;
    j["create"] = s.create;
    j["url"] = pageUrlText(s.url);
    j["userAgent"] = optional(s.userAgent);
    j["dragDropEnabled"] = s.dragDropEnabled;
    j["center"] = s.center;
    j["x"] = optional(s.x);
    j["y"] = optional(s.y);
    j["width"] = s.width;
    j["height"] = s.height;
    j["minWidth"] = optional(s.minWidth);
    j["minHeight"] = optional(s.minHeight);
    j["maxWidth"] = optional(s.maxWidth);
    j["maxHeight"] = optional(s.maxHeight);
    // Three shapes can come out: null when unset, a plain true or false, or an object such as
    // {"width": 10, "height": 20} for a margin.
    j["preventOverflow"] = optional(s.preventOverflow, [](const PreventOverflow& p) {
        if (const bool* flag = std::get_if<bool>(&p)) {
            return Json(*flag);
        }
        // The variant has only two alternatives, so once the bool is ruled out this get cannot
        // throw.
        const auto& m = std::get<OverflowMargin>(p);
        return Json{{"width", m.width}, {"height", m.height}};
    });
    j["resizable"] = s.resizable;
    j["maximizable"] = s.maximizable;
    j["minimizable"] = s.minimizable;
    j["closable"] = s.closable;
    j["title"] = s.title;
    j["fullscreen"] = s.fullscreen;
    j["focus"] = s.focus;
    j["focusable"] = s.focusable;
    j["transparent"] = s.transparent;
    j["maximized"] = s.maximized;
    j["visible"] = s.visible;
    j["decorations"] = s.decorations;
    j["alwaysOnBottom"] = s.alwaysOnBottom;
    j["alwaysOnTop"] = s.alwaysOnTop;
    j["visibleOnAllWorkspaces"] = s.visibleOnAllWorkspaces;
    j["contentProtected"] = s.contentProtected;
    j["skipTaskbar"] = s.skipTaskbar;
    j["windowClassname"] = optional(s.windowClassname);
    j["noRedirectionBitmap"] = s.noRedirectionBitmap;
    j["theme"] = optional(s.theme, [](WindowTheme t) { return Json(kThemes[int(t)]); });
    j["titleBarStyle"] = kTitleBarStyles[int(s.titleBarStyle)];
    j["trafficLightPosition"] = optional(s.trafficLightPosition, [](const PointPosition& p) {
        return Json{{"x", p.x}, {"y", p.y}};
    });
    j["hiddenTitle"] = s.hiddenTitle;
    j["acceptFirstMouse"] = s.acceptFirstMouse;
    j["tabbingIdentifier"] = optional(s.tabbingIdentifier);
    j["additionalBrowserArgs"] = optional(s.additionalBrowserArgs);
    j["shadow"] = s.shadow;
    // Absence is written at two levels: no effects at all is one null, while effects present
    // without a state, radius or color give an object holding null under those keys.
    j["windowEffects"] = optional(s.windowEffects, [](const WindowEffects& e) {
        return Json{{"effects", e.effects},
                    {"state", optional(e.state)},
                    {"radius", optional(e.radius)},
                    {"color", optional(e.color, rgba)}};
    });
    j["incognito"] = s.incognito;
    j["parent"] = optional(s.parent);
    j["proxyUrl"] = optional(s.proxyUrl, [](const Url& u) { return Json(u.href()); });
    j["zoomHotkeysEnabled"] = s.zoomHotkeysEnabled;
    j["browserExtensionsEnabled"] = s.browserExtensionsEnabled;
    j["useHttpsScheme"] = s.useHttpsScheme;
    j["devtools"] = optional(s.devtools);
    j["backgroundColor"] = optional(s.backgroundColor, rgba);
    j["backgroundThrottling"] = optional(
        s.backgroundThrottling, [](BackgroundThrottling t) { return Json(kThrottling[int(t)]); });
    j["javascriptDisabled"] = s.javascriptDisabled;
    j["allowLinkPreview"] = s.allowLinkPreview;
    j["disableInputAccessoryView"] = s.disableInputAccessoryView;
    j["dataDirectory"] = optional(s.dataDirectory);
    // A present identifier is written as an array of sixteen numbers, not as text.
    j["dataStoreIdentifier"] = optional(s.dataStoreIdentifier);
    j["scrollBarStyle"] = kScrollBarStyles[int(s.scrollBarStyle)];
    j["limitNavigationsToAppBoundDomains"] = s.limitNavigationsToAppBoundDomains;
    j["activityName"] = optional(s.activityName);
    j["createdByActivityName"] = optional(s.createdByActivityName);
    j["requestedBySceneIdentifier"] = optional(s.requestedBySceneIdentifier);
    j["generalAutofillEnabled"] = s.generalAutofillEnabled;
    return j;
}

} // namespace dovrel
