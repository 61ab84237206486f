// Thread: any. The resolved access table: which commands pages may call, from which origins, in
// which windows and web views. Built once from the compiled-in capability; read under one lock.
#pragma once

#include "base/Error.h"
#include "base/Guarded.h"
#include "base/Url.h"
#include "base/UrlPattern.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace dovrel {

struct OriginRule {
    enum class Kind { Local, Remote };
    Kind kind = Kind::Local;
    std::string patternText;                   // Remote: the text it was compiled from
    std::shared_ptr<const UrlPattern> pattern; // Remote
};

struct ResolvedCommand {
    OriginRule origin;
    std::vector<std::string> windows;  // label globs
    std::vector<std::string> webviews; // label globs
    std::optional<std::string> scope;
};

// Where a call comes from: the application's own pages, or a remote origin.
struct CallOrigin {
    enum class Kind { Local, Remote };
    Kind kind = Kind::Local;
    Url url; // Remote: the request's origin URL
};

// A default permission set and the commands it grants, in the set's order.
struct PermissionSet {
    std::string_view name;
    std::vector<std::string_view> commands;
};

// The default sets of the program's one capability, in the capability's order.
const std::vector<PermissionSet>& defaultPermissionSets();

class AccessRules {
public:
    // The program's table for a web host: local pages, https://<host>/* and
    // https://www.<host>/*, in the window "main".
    // `extraCommands` are granted the same way after the default sets; only tests and
    // benchmarks that register their own plugins pass any.
    static Result<std::shared_ptr<const AccessRules>>
    forWebHost(std::string_view webHost, const std::vector<std::string>& extraCommands = {});
    // An empty table that grants nothing.
    AccessRules() = default;

    // Matching entries in table order, or nothing.
    std::optional<std::vector<const ResolvedCommand*>> resolve(std::string_view command,
                                                               std::string_view window,
                                                               std::string_view webview,
                                                               const CallOrigin& origin) const;
    bool hasApplicationRules() const { return false; }
    // Whether some entry grants `origin` a command in this window or web view: a page the
    // program trusts.
    bool trusts(std::string_view window, std::string_view webview, const CallOrigin& origin) const;

    // The granted command strings in table order.
    const std::vector<std::string>& allowedCommands() const { return order_; }
    const std::vector<ResolvedCommand>* allowed(std::string_view command) const;
    std::size_t deniedCount() const { return table_.lock()->denied.size(); }

private:
    struct Table {
        std::unordered_map<std::string, std::vector<ResolvedCommand>> allowed;
        std::unordered_map<std::string, std::vector<ResolvedCommand>> denied;
    };
    std::vector<std::string> order_; // set once, while the table is built
    Guarded<Table> table_;
};

// Classifies an origin URL against the application's base URL (the start page when the
// frontend is a URL): local when it is the shell's own scheme and host, when it has the base
// URL's scheme, host and port, or when its scheme is one the shell registers.
class OriginClassifier {
public:
    explicit OriginClassifier(std::optional<Url> baseUrl);
    CallOrigin classify(const Url& origin) const;
    bool isLocal(const Url& origin) const;

private:
    Url shellUrl_;
    Url base_;
};

} // namespace dovrel
