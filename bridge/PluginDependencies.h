// Thread: UI while plugins are made. What a plugin may depend on beyond one call: everything
// long-lived, handed to its factory once. A handler keeps what it needs from here; the call
// itself (`CommandCall`) carries only facts of that call.
#pragma once

#include "base/TaskPool.h"
#include "platform/EventLoop.h"
#include "platform/NotificationCenter.h"
#include "platform/OsProfile.h"
#include "platform/SystemPaths.h"
#include "platform/WindowSystem.h"

#include <string>

namespace dovrel {

class ChannelQueue;
class EventBus;
class ResourceStore;
class ScriptSink;
class WindowRegistry;
namespace menu {
class MenuNodes;
class ShownMenus;
} // namespace menu

// What the application calls itself, with the settings' overrides applied.
struct AppIdentity {
    std::string name;
    std::string version;
    std::string identifier;
};

struct PluginDependencies {
    const OsProfile& os;
    const AppIdentity& identity;
    const PathEnvironment& paths;
    // Threads: the UI hand-off and the worker pool.
    UiHandOff& ui;
    TaskSpawner& tasks;
    // The window system's services (use on the UI thread).
    WindowSystem& windowSystem;
    NotificationCenter& notifications;
    // The application's state (UI thread, except where a class says otherwise).
    WindowRegistry& windows;
    ResourceStore& applicationResources;
    EventBus& events;       // any thread
    ChannelQueue& channels; // any thread
    ScriptSink& scripts;    // any thread
    // The application menu and the menus on screen (the menu layer's; named here only).
    menu::ShownMenus& menus;
    // The application's menu objects: their count, serials and ids.
    menu::MenuNodes& menuNodes;
};

} // namespace dovrel
