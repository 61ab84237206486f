// Thread: UI. Everything the core needs from the operating system, injected as one bundle of
// interfaces.
#pragma once

#include "base/TaskPool.h"
#include "platform/EventLoop.h"
#include "platform/MenuSystem.h"
#include "platform/NotificationCenter.h"
#include "platform/OsProfile.h"
#include "platform/WindowSystem.h"

namespace dovrel {

struct Platform {
    const OsProfile& os;
    EventLoop& eventLoop;
    // The worker pool of asynchronous commands, made at start-up.
    TaskSpawner& tasks;
    WindowSystem& windowSystem;
    NotificationCenter& notificationCenter;
    MenuSystem& menuSystem;
};

} // namespace dovrel
