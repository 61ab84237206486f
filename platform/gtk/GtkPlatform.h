// Thread: UI. The GTK backend: every platform interface with GTK 3 and WebKitGTK 4.1;
// notifications go to the freedesktop notification service over GDBus.
#pragma once

#include "platform/Platform.h"
#include "platform/gtk/GtkEventLoop.h"
#include "platform/gtk/GtkMenuSystem.h"
#include "platform/gtk/GtkNotificationCenter.h"
#include "platform/gtk/GtkWindowSystem.h"

namespace dovrel {

struct GtkPlatform {
    Platform platform() {
        return Platform{kLinuxProfile, eventLoop,          workers,
                        windowSystem,  notificationCenter, menuSystem};
    }

    GtkEventLoop eventLoop;
    // Started with the program; asynchronous commands run here.
    TaskPool workers;
    GtkWindowSystem windowSystem{eventLoop};
    GtkNotificationCenter notificationCenter;
    GtkMenuSystem menuSystem{eventLoop};
};

} // namespace dovrel
