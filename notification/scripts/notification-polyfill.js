// Replaces the page's Notification constructor with one backed by desktop notifications.
// Filled in with start-up's platform flag: true only on Windows.
const isWindows = __TEMPLATE_windows__
