// Thread: UI. The headless backend: every platform interface in memory, for unit tests.
#pragma once

#include "platform/Platform.h"
#include "platform/headless/HeadlessEventLoop.h"
#include "platform/headless/HeadlessMenuSystem.h"
#include "platform/headless/HeadlessNotificationCenter.h"
#include "platform/headless/HeadlessTaskSpawner.h"
#include "platform/headless/HeadlessWindowSystem.h"

namespace dovrel {

// Owns one of each in-memory backend and hands them out together as a `Platform`, so a test can
// drive the same objects that the core uses.
struct HeadlessPlatform {
    explicit HeadlessPlatform(const OsProfile& os = kMacOsProfile) : os(os) {}

    Platform platform() {
        return Platform{os, eventLoop, tasks, windowSystem, notificationCenter, menuSystem};
    }

    // Held by reference: the profile passed in must outlive this struct.
    const OsProfile& os;
    HeadlessEventLoop eventLoop;
    // Needs `eventLoop` declared above it, since members are built in declaration order.
    HeadlessTaskSpawner tasks{eventLoop};
    HeadlessWindowSystem windowSystem;
    HeadlessNotificationCenter notificationCenter;
    HeadlessMenuSystem menuSystem;
};

} // namespace dovrel
