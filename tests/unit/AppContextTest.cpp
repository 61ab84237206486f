// The compiled-in context and its settings.
#include "app/AppContext.h"

#include "app/BuildConfig.h"
#include "bridge/PageScripts.h"

#include <gtest/gtest.h>
#include <set>

namespace dovrel {
namespace {

// Pins what the compiled-in application context holds: window settings, identity, page scripts,
// icon and trusted certificates, and how these follow the host it is built for. context() builds
// one for the product's host on first use and shares it, read-only, among the tests that look at
// fixed values. The tests about other hosts, certificates and the inspector build contexts of
// their own, so changing one there cannot reach the shared one. Building reports failure through
// its result, which those tests check before they read from it.
const AppContext& context() {
    static const AppContext built = buildAppContextFor("dovrel.com", "").value();
    return built;
}

TEST(AppContext, MainWindowDepartsFromTheDefaultsInExactlySevenKeys) {
    // Both sides go through the same conversion, so a setting left untouched compares equal key by
    // key.
    const auto defaults = toSettingsJson(WindowSettings{});
    // The first window is read next, so the count must hold before that.
    ASSERT_EQ(context().settings().windows.size(), 1u);
    const auto main = toSettingsJson(context().settings().windows[0]);

    // Every key of the format, in its order.
    const std::vector<std::string> keys = {"label",
                                           "create",
                                           "url",
                                           "userAgent",
                                           "dragDropEnabled",
                                           "center",
                                           "x",
                                           "y",
                                           "width",
                                           "height",
                                           "minWidth",
                                           "minHeight",
                                           "maxWidth",
                                           "maxHeight",
                                           "preventOverflow",
                                           "resizable",
                                           "maximizable",
                                           "minimizable",
                                           "closable",
                                           "title",
                                           "fullscreen",
                                           "focus",
                                           "focusable",
                                           "transparent",
                                           "maximized",
                                           "visible",
                                           "decorations",
                                           "alwaysOnBottom",
                                           "alwaysOnTop",
                                           "visibleOnAllWorkspaces",
                                           "contentProtected",
                                           "skipTaskbar",
                                           "windowClassname",
                                           "noRedirectionBitmap",
                                           "theme",
                                           "titleBarStyle",
                                           "trafficLightPosition",
                                           "hiddenTitle",
                                           "acceptFirstMouse",
                                           "tabbingIdentifier",
                                           "additionalBrowserArgs",
                                           "shadow",
                                           "windowEffects",
                                           "incognito",
                                           "parent",
                                           "proxyUrl",
                                           "zoomHotkeysEnabled",
                                           "browserExtensionsEnabled",
                                           "useHttpsScheme",
                                           "devtools",
                                           "backgroundColor",
                                           "backgroundThrottling",
                                           "javascriptDisabled",
                                           "allowLinkPreview",
                                           "disableInputAccessoryView",
                                           "dataDirectory",
                                           "dataStoreIdentifier",
                                           "scrollBarStyle",
                                           "limitNavigationsToAppBoundDomains",
                                           "activityName",
                                           "createdByActivityName",
                                           "requestedBySceneIdentifier",
                                           "generalAutofillEnabled"};
    // Guards the list above: a key lost or added while editing it shows up here, before the
    // comparison with the written keys.
    ASSERT_EQ(keys.size(), 63u);
    std::vector<std::string> written;
    // Collects the keys as the JSON object yields them. The comparison covers order too, so the
    // object has to keep insertion order: sorted keys would put "create" ahead of "label" and
    // fail.
    for (const auto& [key, value] : main.items()) {
        written.push_back(key);
    }
    EXPECT_EQ(written, keys);

    // The settings format's defaults: the booleans that are true, everything optional absent.
    const std::set<std::string> trueByDefault = {"create",
                                                 "dragDropEnabled",
                                                 "resizable",
                                                 "maximizable",
                                                 "minimizable",
                                                 "closable",
                                                 "focus",
                                                 "focusable",
                                                 "visible",
                                                 "decorations",
                                                 "shadow",
                                                 "allowLinkPreview",
                                                 "generalAutofillEnabled"};
    // The departures, with the values they must have. There are seven, so the other 56 of the 63
    // keys must equal their defaults.
    const std::map<std::string, nlohmann::ordered_json> mainValues = {
        {"url", "https://dovrel.com/desktop"},
        {"center", true},
        {"width", 1280.0},
        {"height", 840.0},
        {"minWidth", 1024.0},
        {"minHeight", 700.0},
        {"title", "Dovrel"}};
    for (const std::string& key : keys) {
        const auto& d = defaults.at(key);
        // Boolean defaults are checked in both directions: one that is missing from the set must
        // be false. "center" is such a key, false by default and true for the main window.
        if (d.is_boolean()) {
            EXPECT_EQ(d.get<bool>(), trueByDefault.contains(key)) << key;
        }
        if (auto it = mainValues.find(key); it != mainValues.end()) {
            EXPECT_EQ(main.at(key), it->second) << key;
            // An entry that merely repeats the default fails here, so each listed key is a real
            // departure and the count of seven stays true.
            EXPECT_NE(d, it->second) << key;
        } else {
            EXPECT_EQ(main.at(key), d) << key;
        }
    }
    // The loop checks the values of boolean defaults only, so a few of the others are pinned here.
    EXPECT_EQ(defaults.at("width"), 800.0);
    EXPECT_EQ(defaults.at("height"), 600.0);
    EXPECT_EQ(defaults.at("titleBarStyle"), "Visible");
    EXPECT_EQ(defaults.at("scrollBarStyle"), "default");
    // An unset limit is still written, as null. A key left out altogether would make at() throw.
    EXPECT_TRUE(main.at("maxWidth").is_null());
    EXPECT_TRUE(main.at("maxHeight").is_null());
}

TEST(AppContext, HoldsTheProgramsIdentityAndSettings) {
    const AppSettings& s = context().settings();
    EXPECT_EQ(s.displayName, "Dovrel");
    EXPECT_EQ(s.versionText, "0.1.0");
    EXPECT_EQ(s.bundleIdentifier, "com.dovrel.desktop");
    EXPECT_FALSE(s.trayIconSettings);
    EXPECT_FALSE(s.privateWindowApi);
    EXPECT_TRUE(s.globalPageApi);
    // std::get throws when the variant holds another alternative, so the kind is settled first.
    ASSERT_TRUE(std::holds_alternative<Url>(s.frontendUrl));
    EXPECT_EQ(std::get<Url>(s.frontendUrl).href(), "https://dovrel.com/desktop");
    EXPECT_TRUE(s.pluginSettings.empty());
    EXPECT_FALSE(s.packaging.copyright);
    EXPECT_FALSE(s.packaging.publisher);
    EXPECT_EQ(s.packaging.minimumSystemVersion, "10.13");
    EXPECT_EQ(s.packaging.iconFiles.front(), "icons/32x32.png");

    EXPECT_FALSE(s.security.contentSecurityPolicy);
    EXPECT_FALSE(s.security.freezeObjectPrototype);
    EXPECT_TRUE(s.security.capabilityList.empty());
    EXPECT_FALSE(s.security.extraHeaders);
    EXPECT_FALSE(s.security.localFileProtocol);

    const PackageIdentity& id = context().packageIdentity();
    EXPECT_EQ(id.name, "Dovrel");
    // The version is held twice, as text in the settings and as separate numbers here, so a
    // version change has to reach both.
    EXPECT_EQ(id.version, (SemanticVersion{0, 1, 0, "", ""}));
    EXPECT_EQ(id.authors, "Dovrel");
    EXPECT_EQ(id.description, "Dovrel desktop app");
    EXPECT_EQ(id.packageName, "dovrel-desktop");

    EXPECT_EQ(context().bridgePattern(), BridgePattern::Brownfield);
    // There is no application icon, although the context does have a default window icon, which a
    // later test checks.
    EXPECT_FALSE(context().applicationIcon());
    EXPECT_TRUE(context().trustedCertificates().empty());
}

TEST(AppContext, AssetLookupAlwaysMisses) {
    // The frontend is a URL, and none of these paths finds a built-in asset: not the index page
    // with or without its slash, nor the empty path.
    for (const char* path : {"index.html", "/index.html", "", "desktop", "assets/app.js"}) {
        EXPECT_FALSE(context().assetLookup(path)) << path;
    }
}

TEST(AppContext, CarriesTheGlobalApiScriptsCoreFirstAndTheirEndBeforeNotifications) {
    const auto& scripts = context().globalApiScripts();
    // The loop below dereferences this, so a missing list must stop the test.
    ASSERT_TRUE(scripts);
    // Holds the addresses of the ten embedded scripts, not their text, in the order in which the
    // context must carry them.
    const std::vector<const char*> expected = {
        embedded::kGlobalApiCoreScript.data(),   embedded::kGlobalApiEventScript.data(),
        embedded::kGlobalApiImageScript.data(),  embedded::kGlobalApiAppScript.data(),
        embedded::kGlobalApiPathScript.data(),   embedded::kGlobalApiMenuScript.data(),
        embedded::kGlobalApiWindowScript.data(), embedded::kGlobalApiWebviewScript.data(),
        embedded::kGlobalApiEndScript.data(),    embedded::kGlobalApiNotificationScript.data()};
    std::vector<const char*> carried;
    for (std::string_view script : *scripts) {
        carried.push_back(script.data());
    }
    // Pointers are compared, not characters: a script with equal text copied elsewhere would fail.
    // The context therefore has to carry views of the embedded data itself.
    EXPECT_EQ(carried, expected);
}

TEST(AppContext, DefaultWindowIconIsTheDecoded32x32Png) {
    const RgbaImageView& icon = context().defaultWindowIcon();
    EXPECT_EQ(icon.width, 32u);
    EXPECT_EQ(icon.height, 32u);
    // 32 * 32 pixels at 4 bytes each make 4096, and the checks below index into them.
    ASSERT_EQ(icon.rgba.size(), 4096u);
    // The artwork: transparent corners, an opaque body.
    EXPECT_EQ(icon.rgba[3], 0);
    // Row 16, column 4: pixel 16 * 32 + 4 = 516, whose alpha byte is at 516 * 4 + 3 = 2067.
    EXPECT_EQ(icon.rgba[(16 * 32 + 4) * 4 + 3], 255);
}

TEST(AppContext, FollowsTheBuildTimeWebHost) {
    // Takes no host and uses the configured one, so the expected address is made from the same
    // constant and holds whatever that host is.
    auto built = buildAppContext();
    ASSERT_TRUE(built);
    const std::string expected = "https://" + std::string(build::kWebHost) + "/desktop";
    EXPECT_EQ(pageUrlText(built->settings().windows[0].url), expected);

    // Building succeeds with a bare header line, so it does not depend on the text being a
    // complete certificate.
    auto dev = buildAppContextFor("localhost:8443", "-----BEGIN CERTIFICATE-----");
    ASSERT_TRUE(dev);
    // The port stays part of the page's address.
    EXPECT_EQ(pageUrlText(dev->settings().windows[0].url), "https://localhost:8443/desktop");
    ASSERT_EQ(dev->trustedCertificates().size(), 1u);
    EXPECT_EQ(dev->trustedCertificates()[0].first, "localhost"); // the host, without the port
}

// Development builds run as an instance of their own, beside an installed program; the
// identifier that commands answer stays the same.
TEST(AppContext, DevelopmentBuildsRunUnderAnInstanceNameOfTheirOwn) {
    struct Case {
        const char* host;
        const char* pem;
        bool development;
    };
    // A certificate, a port or another host each makes a development build by itself. The host is
    // compared as written: "dovrel.com:443" counts as development, although 443 is the default
    // port of https and both texts name the same origin.
    for (const Case& c : {Case{"dovrel.com", "", false}, Case{"dovrel.com", "PEM", true},
                          Case{"localhost:8443", "", true}, Case{"www.dovrel.com", "", true},
                          Case{"dovrel.com:443", "", true}}) {
        auto context = buildAppContextFor(c.host, c.pem);
        ASSERT_TRUE(context) << c.host;
        EXPECT_EQ(context->isDevelopmentBuild(), c.development) << c.host << " " << c.pem;
        // The name must agree with the flag: a development build with the plain name would share
        // it with an installed program.
        EXPECT_EQ(context->singleInstanceName(),
                  c.development ? "com.dovrel.desktop.Devel" : "com.dovrel.desktop")
            << c.host;
        EXPECT_EQ(context->settings().bundleIdentifier, "com.dovrel.desktop");
    }
    // The inspector makes a development build of the service's own; no context has it unasked.
    auto inspecting = buildAppContextFor("dovrel.com", "");
    ASSERT_TRUE(inspecting);
    // The arguments are those of the first case above, which is no development build, so the
    // inspector alone causes the change below.
    EXPECT_FALSE(inspecting->inspector());
    inspecting->setInspector(true);
    EXPECT_TRUE(inspecting->isDevelopmentBuild());
    // The name follows the current state and is not fixed at construction: a caller that read it
    // before setInspector() would hold the plain one.
    EXPECT_EQ(inspecting->singleInstanceName(), "com.dovrel.desktop.Devel");
}

TEST(AppContext, ABadWebHostFailsConstruction) {
    for (const char* host : {"bad host", "", "dovrel.com/other", "user@dovrel.com", "dovrel.com?q",
                             "dovrel.com#f", "dovrel.com:99999"}) {
        // Failure shows in the result the caller tests, not as a context with some substitute
        // host.
        EXPECT_FALSE(buildAppContextFor(host, "")) << host;
    }
}

} // namespace
} // namespace dovrel
