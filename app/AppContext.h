// Thread: any. The immutable compiled-in context: settings, identity, icon, access rules and page
// scripts.
#pragma once

#include "app/AppSettings.h"
#include "app/WebViewRecovery.h"
#include "base/Error.h"
#include "base/RgbaImage.h"
#include "bridge/AccessRules.h"

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace dovrel {

// Files served to pages from inside the binary, with the content-security-policy hashes of
// their inline scripts and styles.
struct AssetSet {
    std::map<std::string, std::span<const std::uint8_t>> files;
    std::vector<std::string> cspHashes;
};

enum class BridgePattern { Brownfield, Isolated };

// Everything that makes up a context; tests and the bench build their own.
struct AppContextParts {
    AppSettings settings;
    AssetSet assets;
    RgbaImageView defaultWindowIcon;
    std::optional<std::vector<std::uint8_t>> applicationIcon;
    PackageIdentity packageIdentity;
    BridgePattern bridgePattern = BridgePattern::Brownfield;
    std::shared_ptr<const AccessRules> accessRules = std::make_shared<const AccessRules>();
    std::optional<std::vector<std::string_view>> globalApiScripts;
    // Certificates accepted for one host each beyond the system's trust (development builds).
    std::vector<std::pair<std::string, std::string>> trustedCertificates; // host, PEM
    // Host (and optional port) of the desktop page.
    std::string webHost;
    // Whether the page's calls go through the frames' call function where the platform gives one
    // (its fastest carrier). Off only to measure or test the custom scheme.
    bool frameCalls = true;
    // Page development only: the engine's inspector and the page's console on standard error.
    bool inspector = false;
    // How long a page load may go without progress (app/WebViewRecovery.h); tests shorten it.
    std::chrono::milliseconds loadStallBound = kLoadStallBound;
    // How long the page's process may stay unresponsive before it is ended; tests shorten it.
    std::chrono::milliseconds unresponsiveBound = kUnresponsiveBound;
};

class AppContext {
public:
    explicit AppContext(AppContextParts parts) : parts_(std::move(parts)) {}

    const AppSettings& settings() const { return parts_.settings; }
    const PackageIdentity& packageIdentity() const { return parts_.packageIdentity; }
    const RgbaImageView& defaultWindowIcon() const { return parts_.defaultWindowIcon; }
    const std::optional<std::vector<std::uint8_t>>& applicationIcon() const {
        return parts_.applicationIcon;
    }
    const AccessRules& accessRules() const { return *parts_.accessRules; }
    BridgePattern bridgePattern() const { return parts_.bridgePattern; }
    bool frameCalls() const { return parts_.frameCalls; }
    void setFrameCalls(bool on) { parts_.frameCalls = on; }
    bool inspector() const { return parts_.inspector; }
    void setInspector(bool on) { parts_.inspector = on; }
    std::chrono::milliseconds loadStallBound() const { return parts_.loadStallBound; }
    void setLoadStallBound(std::chrono::milliseconds bound) { parts_.loadStallBound = bound; }
    std::chrono::milliseconds unresponsiveBound() const { return parts_.unresponsiveBound; }
    void setUnresponsiveBound(std::chrono::milliseconds bound) { parts_.unresponsiveBound = bound; }
    const std::optional<std::vector<std::string_view>>& globalApiScripts() const {
        return parts_.globalApiScripts;
    }
    const std::vector<std::pair<std::string, std::string>>& trustedCertificates() const {
        return parts_.trustedCertificates;
    }
    // A build for another host than the web service's, one trusting a development certificate,
    // or one with the inspector.
    bool isDevelopmentBuild() const;
    // The name this build runs under as the user's one instance: the identifier, with a suffix
    // for development builds so they never hand over to an installed program.
    std::string singleInstanceName() const;
    // The bytes stored for `path`, or nothing.
    std::optional<std::span<const std::uint8_t>> assetLookup(std::string_view path) const;

private:
    AppContextParts parts_;
};

// The program's own context, from the compiled-in values (the inspector among them).
Result<AppContext> buildAppContext();

// The compiled-in context for another web host; buildAppContext() uses the build's host.
// `extraCommands` are granted besides the program's own (tests and benchmarks only).
Result<AppContext> buildAppContextFor(std::string_view webHost, std::string_view devCertificatePem,
                                      const std::vector<std::string>& extraCommands = {});

// The main window's settings for the desktop page at `startPage`.
WindowSettings mainWindowSettings(const Url& startPage);

} // namespace dovrel
