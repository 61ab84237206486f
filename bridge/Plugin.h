// Thread: UI. Command plugins: a plugin declares its commands as a table, and the plugin list is
// fixed once the application is built (afterwards it is only read).
#pragma once

#include "base/Error.h"
#include "bridge/CommandCall.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace dovrel {

// Where a command's handler runs: on the UI thread while the request is dispatched, or as a task
// of the worker pool (it reaches window-system state through the UI hand-off).
enum class Runs { OnUiThread, OnWorkerPool };

// Answers through the call exactly once, now or later.
using CommandHandler = std::function<void(CommandCall&)>;

struct Command {
    std::string_view name; // lower snake case, as in `plugin:window|inner_size`
    Runs runs;
    CommandHandler handler;
};

// A handler that answers with what `body(call)` returns: a JSON value (`nlohmann::json`, or
// `nlohmann::ordered_json` for objects whose members keep their written order) or an error.
template <typename Body>
CommandHandler answering(Body body) {
    return [body = std::move(body)](CommandCall& call) {
        if constexpr (std::is_same_v<decltype(body(call)), Result<nlohmann::ordered_json>>) {
            call.respondOrdered(body(call));
        } else {
            call.respond(body(call));
        }
    };
}

struct Plugin {
    std::string name;
    // Installed in every page, in the order of the plugin list.
    std::optional<std::string> pageScript = std::nullopt;
    // Runs once after the list is built, in list order.
    std::function<Result<void>()> setup = nullptr;
    std::vector<Command> commands = {};

    // The command `name`, or null (the dispatcher then answers "Command {} not found").
    const Command* command(std::string_view name) const;
};

struct PluginDependencies;
// Makes a plugin; the plugin keeps the dependencies it needs.
using PluginFactory = Plugin (*)(const PluginDependencies&);

class PluginList {
public:
    // Appends `plugin`; an older entry of the same name is removed first.
    void add(Plugin plugin);

    const std::vector<Plugin>& plugins() const { return plugins_; }
    const Plugin* find(std::string_view name) const;

    // Runs each plugin's setup step in list order; stops at the first failure.
    Result<void> runSetup() const;

private:
    std::vector<Plugin> plugins_;
};

} // namespace dovrel
