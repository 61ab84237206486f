// Builds the compiled-in context from the program's fixed values.
#include "app/AppContext.h"

#include "app/BuildConfig.h"
#include "app/DefaultWindowIcon.h"
#include "bridge/PageScripts.h"

namespace dovrel {
namespace {

// Serves as display name, window title, package name and author text alike, so changing it alters
// all four.
constexpr std::string_view kProductName = "Dovrel";
// Must stay parseable as a semantic version: buildAppContextFor() parses it at run time and
// returns the error instead of a context.
constexpr std::string_view kVersionText = "0.1.0";
// Also the base of singleInstanceName(), so a changed identifier no longer meets running copies
// that use the old one.
constexpr std::string_view kBundleIdentifier = "com.dovrel.desktop";

// "host:port" -> "host"; a bracketed IPv6 address keeps its colons.
std::string hostWithoutPort(std::string_view host) {
    // The last colon counts as a port separator only if no "]" follows it: "[::1]:8443" gives
    // "[::1]", while "[::1]" comes back whole.
    std::size_t colon = host.rfind(':');
    if (colon == std::string_view::npos || host.find(']', colon) != std::string_view::npos) {
        return std::string(host);
    }
    return std::string(host.substr(0, colon));
}

} // namespace

// Matches the path exactly, with no normalising. The span returned only views the bytes; the asset
// map does not own them.
std::optional<std::span<const std::uint8_t>> AppContext::assetLookup(std::string_view path) const {
    auto it = parts_.assets.files.find(std::string(path));
    if (it == parts_.assets.files.end()) {
        return std::nullopt;
    }
    return it->second;
}

// Fields not set here, the label among them, keep their WindowSettings defaults; Application finds
// the window by that label.
WindowSettings mainWindowSettings(const Url& startPage) {
    WindowSettings main;
    main.url = ExternalPageUrl{startPage};
    main.center = true;
    main.width = 1280.0;
    main.height = 840.0;
    main.minWidth = 1024.0;
    main.minHeight = 700.0;
    main.title = std::string(kProductName);
    return main;
}

// Returns an error, never a half-filled context, when the host, version or access rules are
// refused.
Result<AppContext> buildAppContextFor(std::string_view webHost, std::string_view devCertificatePem,
                                      const std::vector<std::string>& extraCommands) {
    const std::string startPage = "https://" + std::string(webHost) + "/desktop";
    auto windowUrl = Url::parse(startPage);
    if (!windowUrl) {
        return fail("cannot parse the start page \"" + startPage +
                    "\": " + windowUrl.error().description);
    }
    // A host that carries a path, credentials, a query or a fragment would move the start page.
    if (windowUrl->pathname() != "/desktop" || !windowUrl->username().empty() ||
        !windowUrl->password().empty() || windowUrl->query() || windowUrl->fragment()) {
        // For example, "a.example/x" yields the path "/x/desktop", and "a.example?q" yields the
        // path "/" with "/desktop" swallowed by the query.
        return fail("invalid web host \"" + std::string(webHost) + "\"");
    }
    DOVREL_TRY_ASSIGN(Url frontendUrl, Url::parse(startPage));
    DOVREL_TRY_ASSIGN(SemanticVersion version, parseSemanticVersion(kVersionText));

    AppContextParts parts;
    AppSettings& settings = parts.settings;
    settings.displayName = std::string(kProductName);
    settings.versionText = std::string(kVersionText);
    settings.bundleIdentifier = std::string(kBundleIdentifier);
    settings.windows = {mainWindowSettings(*windowUrl)};
    // Needed together with globalApiScripts below: Application::pageScriptsFor() passes the
    // scripts on only when both are set.
    settings.globalPageApi = true;
    // Held as a Url, not a directory, so that Application uses it as the base for classifying page
    // origins and as the origin allowed to read assets.
    settings.frontendUrl = frontendUrl;
    settings.packaging.iconFiles = {"icons/32x32.png", "icons/128x128.png", "icons/128x128@2x.png",
                                    "icons/icon.icns", "icons/icon.ico"};
    settings.packaging.minimumSystemVersion = "10.13";

    parts.defaultWindowIcon = embedded::kDefaultWindowIcon;
    parts.packageIdentity = PackageIdentity{.name = std::string(kProductName),
                                            .version = version,
                                            .authors = std::string(kProductName),
                                            .description = "Dovrel desktop app",
                                            .packageName = "dovrel-desktop"};
    parts.bridgePattern = BridgePattern::Brownfield;
    DOVREL_TRY_ASSIGN(auto rules, AccessRules::forWebHost(webHost, extraCommands));
    parts.accessRules = std::move(rules);
    // The core first, then the plugins' sections that build on it, then the script that makes
    // window.__SHELL__ of them; the notification section adds itself to that. (The page
    // developers' copy, page-api/CMakeLists.txt, lists the same files in the same order.)
    parts.globalApiScripts = std::vector<std::string_view>{
        embedded::kGlobalApiCoreScript,   embedded::kGlobalApiEventScript,
        embedded::kGlobalApiImageScript,  embedded::kGlobalApiAppScript,
        embedded::kGlobalApiPathScript,   embedded::kGlobalApiMenuScript,
        embedded::kGlobalApiWindowScript, embedded::kGlobalApiWebviewScript,
        embedded::kGlobalApiEndScript,    embedded::kGlobalApiNotificationScript};
    // Kept with its port, because isDevelopmentBuild() compares the whole text with the release
    // host.
    parts.webHost = std::string(webHost);
    // An empty PEM must add no entry, since a single entry already makes this a development build.
    if (!devCertificatePem.empty()) {
        // Certificates are listed by bare host: "localhost:8443" is stored as "localhost".
        parts.trustedCertificates.emplace_back(hostWithoutPort(webHost),
                                               std::string(devCertificatePem));
    }
    return AppContext(std::move(parts));
}

bool AppContext::isDevelopmentBuild() const {
    return parts_.webHost != build::kReleaseWebHost || !parts_.trustedCertificates.empty() ||
           parts_.inspector;
}

// Gives "com.dovrel.desktop" or "com.dovrel.desktop.Devel". The inspector flag affects the result,
// so it has to be set before the name is claimed.
std::string AppContext::singleInstanceName() const {
    return settings().bundleIdentifier + (isDevelopmentBuild() ? ".Devel" : "");
}

Result<AppContext> buildAppContext() {
    auto context = buildAppContextFor(build::kWebHost, build::kDevCertificatePem);
    if (context) {
        // Set only on success, as a failed result holds no context; contexts from
        // buildAppContextFor() alone keep the inspector off.
        context->setInspector(build::kInspector);
    }
    return context;
}

} // namespace dovrel
