// Thread: any. The settings of one window, with the settings format's defaults as member
// initialisers.
#pragma once

#include "base/Url.h"

#include <array>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace dovrel {

// Where a window's first page comes from.
struct ExternalPageUrl {
    Url url;
    friend bool operator==(const ExternalPageUrl&, const ExternalPageUrl&) = default;
};
// A page named by its path alone. pageUrlText returns the path exactly as stored, adding no
// scheme, host or leading slash.
struct AppPagePath {
    std::string path;
    friend bool operator==(const AppPagePath&, const AppPagePath&) = default;
};
// Holds the same kind of value as ExternalPageUrl but is a separate type, so the variant remembers
// which was meant: equal addresses under different alternatives compare unequal.
struct CustomProtocolPageUrl {
    Url url;
    friend bool operator==(const CustomProtocolPageUrl&, const CustomProtocolPageUrl&) = default;
};
using PageUrl = std::variant<ExternalPageUrl, AppPagePath, CustomProtocolPageUrl>;

// A margin of 0 by 0 is still a margin: in PreventOverflow it differs from false, and it is
// written as an object.
struct OverflowMargin {
    std::uint32_t width = 0; // physical pixels
    std::uint32_t height = 0;
    friend bool operator==(const OverflowMargin&, const OverflowMargin&) = default;
};
using PreventOverflow = std::variant<bool, OverflowMargin>;

// Channels range from 0 to 255. All zeros is a colour like any other; having no colour is
// expressed by the optional around this type.
struct Rgba {
    std::uint8_t r = 0, g = 0, b = 0, a = 0;
    friend bool operator==(const Rgba&, const Rgba&) = default;
};

struct PointPosition {
    double x = 0;
    double y = 0;
    friend bool operator==(const PointPosition&, const PointPosition&) = default;
};

// A default object has an empty effects list, which is not the same as the settings having no
// WindowEffects: the first is written as an object, the second as null.
struct WindowEffects {
    std::vector<std::string> effects;
    std::optional<std::string> state;
    std::optional<double> radius;
    std::optional<Rgba> color;
    friend bool operator==(const WindowEffects&, const WindowEffects&) = default;
};

// The values of this and the next three enumerations index the name tables in toSettingsJson, so
// they must start at zero, have no gaps and change only together with those tables.
enum class WindowTheme { Light, Dark };
enum class TitleBarStyle { Visible, Transparent, Overlay };
enum class BackgroundThrottling { Disabled, Suspend, Throttle };
enum class ScrollBarStyle { Default, FluentOverlay };

// A plain value whose defaults describe an 800 by 600 window showing index.html. An empty optional
// means the setting was not given, which stays distinct from any value. A new member also needs
// its own line in toSettingsJson, or its key will be missing from the output.
struct WindowSettings {
    std::string label = "main";
    bool create = true;
    // The alternative is spelled out because a default-constructed variant would hold its first
    // one, ExternalPageUrl.
    PageUrl url = AppPagePath{"index.html"};
    std::optional<std::string> userAgent;
    bool dragDropEnabled = true;
    bool center = false;
    std::optional<double> x;
    std::optional<double> y;
    double width = 800.0;
    double height = 600.0;
    // The four limits are independent, so a minimum width may come without a minimum height;
    // clampContentSize instead takes width and height together as one optional size.
    std::optional<double> minWidth;
    std::optional<double> minHeight;
    std::optional<double> maxWidth;
    std::optional<double> maxHeight;
    std::optional<PreventOverflow> preventOverflow;
    bool resizable = true;
    bool maximizable = true;
    bool minimizable = true;
    bool closable = true;
    std::string title;
    bool fullscreen = false;
    bool focus = true;
    bool focusable = true;
    bool transparent = false;
    bool maximized = false;
    bool visible = true;
    bool decorations = true;
    bool alwaysOnBottom = false;
    bool alwaysOnTop = false;
    bool visibleOnAllWorkspaces = false;
    bool contentProtected = false;
    bool skipTaskbar = false;
    std::optional<std::string> windowClassname;
    bool noRedirectionBitmap = false;
    std::optional<WindowTheme> theme;
    TitleBarStyle titleBarStyle = TitleBarStyle::Visible;
    std::optional<PointPosition> trafficLightPosition;
    bool hiddenTitle = false;
    bool acceptFirstMouse = false;
    std::optional<std::string> tabbingIdentifier;
    std::optional<std::string> additionalBrowserArgs;
    bool shadow = true;
    std::optional<WindowEffects> windowEffects;
    bool incognito = false;
    std::optional<std::string> parent;
    std::optional<Url> proxyUrl;
    bool zoomHotkeysEnabled = false;
    bool browserExtensionsEnabled = false;
    bool useHttpsScheme = false;
    // Unset and false are different answers, written as null and false.
    std::optional<bool> devtools;
    std::optional<Rgba> backgroundColor;
    std::optional<BackgroundThrottling> backgroundThrottling;
    bool javascriptDisabled = false;
    bool allowLinkPreview = true;
    bool disableInputAccessoryView = false;
    std::optional<std::string> dataDirectory;
    std::optional<std::array<std::uint8_t, 16>> dataStoreIdentifier;
    ScrollBarStyle scrollBarStyle = ScrollBarStyle::Default;
    bool limitNavigationsToAppBoundDomains = false;
    std::optional<std::string> activityName;
    std::optional<std::string> createdByActivityName;
    std::optional<std::string> requestedBySceneIdentifier;
    bool generalAutofillEnabled = true;

    // New members join the comparison by themselves. Sizes and positions compare exactly, without
    // a tolerance.
    friend bool operator==(const WindowSettings&, const WindowSettings&) = default;
};

// The settings in the settings format: every key, in the format's order, absent values as null.
nlohmann::ordered_json toSettingsJson(const WindowSettings& settings);

// The address a page URL stands for, as loaded into a web view.
std::string pageUrlText(const PageUrl& url);

} // namespace dovrel
