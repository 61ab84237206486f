// The app section of the global page API (window.__SHELL__.app).
;(function (parts) {
  if (!parts) {
    return
  }
  const { addPluginListener, invoke } = parts.shared
  const { Image } = parts.namespaces.image

  // The application.
  const BundleType = Object.freeze({
    Nsis: 'nsis',
    Msi: 'msi',
    Deb: 'deb',
    Rpm: 'rpm',
    AppImage: 'appimage',
    App: 'app'
  })

  const app = Object.freeze({
    BundleType,
    defaultWindowIcon: async () => new Image(await invoke('plugin:app|default_window_icon')),
    exit: async (code = 0) => invoke('plugin:app|exit', { code }),
    fetchDataStoreIdentifiers: async () => invoke('plugin:app|fetch_data_store_identifiers'),
    getBundleType: async () => invoke('plugin:app|bundle_type'),
    getIdentifier: async () => invoke('plugin:app|identifier'),
    getName: async () => invoke('plugin:app|name'),
    getShellVersion: async () => invoke('plugin:app|shell_version'),
    getVersion: async () => invoke('plugin:app|version'),
    hide: async () => invoke('plugin:app|app_hide'),
    onBackButtonPress: async (handler) => addPluginListener('app', 'back-button', handler),
    removeDataStore: async (uuid) => invoke('plugin:app|remove_data_store', { uuid }),
    setDockVisibility: async (visible) => invoke('plugin:app|set_dock_visibility', { visible }),
    setTheme: async (theme) => invoke('plugin:app|set_app_theme', { theme }),
    show: async () => invoke('plugin:app|app_show'),
    supportsMultipleWindows: async () => invoke('plugin:app|supports_multiple_windows')
  })

  parts.namespaces.app = app
})(window.__SHELL_API_PARTS__)
