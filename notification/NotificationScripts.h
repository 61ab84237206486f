// Thread: any. The notification service's page scripts, embedded from notification/scripts/ at
// build time.
#pragma once

#include <string_view>

namespace dovrel::embedded {

extern const std::string_view kNotificationPolyfillScript;  // notification-polyfill.js
extern const std::string_view kGlobalApiNotificationScript; // global-api-notification.js

} // namespace dovrel::embedded
