// Thread: any. The application's settings records: identity, security, packaging and the windows to
// create.
#pragma once

#include "app/WindowSettings.h"
#include "base/SemanticVersion.h"
#include "base/Url.h"

#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace dovrel {

// A content-security policy: one policy string, or directives mapped to their sources.
using ContentSecurityPolicy = std::variant<std::string, std::map<std::string, std::string>>;

struct SecuritySettings {
    std::optional<ContentSecurityPolicy> contentSecurityPolicy;
    bool freezeObjectPrototype = false;
    std::vector<std::string> capabilityList; // empty: every compiled-in capability applies
    std::optional<std::map<std::string, std::string>> extraHeaders;
    bool localFileProtocol = false;
};

struct TrayIconSettings {
    std::string iconPath;
    std::optional<std::string> tooltip;
};

struct PackagingSettings {
    std::vector<std::string> iconFiles;
    std::string minimumSystemVersion;
    std::optional<std::string> copyright;
    std::optional<std::string> publisher;
};

// Where the frontend comes from: a URL, a directory, or a list of files.
struct FrontendDirectory {
    std::string path;
};
using FrontendLocation = std::variant<Url, FrontendDirectory, std::vector<std::string>>;

struct AppSettings {
    std::optional<std::string> displayName;
    std::optional<std::string> versionText;
    std::string bundleIdentifier;
    std::vector<WindowSettings> windows;
    SecuritySettings security;
    std::optional<TrayIconSettings> trayIconSettings;
    bool privateWindowApi = false;
    bool globalPageApi = false;
    FrontendLocation frontendUrl = FrontendDirectory{};
    std::map<std::string, nlohmann::json> pluginSettings;
    PackagingSettings packaging;
};

struct PackageIdentity {
    std::string name;
    SemanticVersion version;
    std::string authors;
    std::string description;
    std::string packageName;
};

} // namespace dovrel
