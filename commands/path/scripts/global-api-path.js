// The path section of the global page API (window.__SHELL__.path).
;(function (parts) {
  if (!parts) {
    return
  }
  const { invoke } = parts.shared

  // Paths: directories the shell knows, and path arithmetic done by the shell.
  const BaseDirectory = Object.freeze({
    Audio: 1,
    Cache: 2,
    Config: 3,
    Data: 4,
    LocalData: 5,
    Document: 6,
    Download: 7,
    Picture: 8,
    Public: 9,
    Video: 10,
    Resource: 11,
    Temp: 12,
    AppConfig: 13,
    AppData: 14,
    AppLocalData: 15,
    AppCache: 16,
    AppLog: 17,
    Desktop: 18,
    Executable: 19,
    Font: 20,
    Home: 21,
    Runtime: 22,
    Template: 23
  })

  function directory(base) {
    return async () => invoke('plugin:path|resolve_directory', { directory: base })
  }

  const path = Object.freeze({
    BaseDirectory,
    appCacheDir: directory(BaseDirectory.AppCache),
    appConfigDir: directory(BaseDirectory.AppConfig),
    appDataDir: directory(BaseDirectory.AppData),
    appLocalDataDir: directory(BaseDirectory.AppLocalData),
    appLogDir: directory(BaseDirectory.AppLog),
    audioDir: directory(BaseDirectory.Audio),
    basename: async (path, ext) => invoke('plugin:path|basename', { path, ext }),
    cacheDir: directory(BaseDirectory.Cache),
    configDir: directory(BaseDirectory.Config),
    dataDir: directory(BaseDirectory.Data),
    delimiter: () => window.__SHELL_INTERNALS__.plugins.path.delimiter,
    desktopDir: directory(BaseDirectory.Desktop),
    dirname: async (path) => invoke('plugin:path|dirname', { path }),
    documentDir: directory(BaseDirectory.Document),
    downloadDir: directory(BaseDirectory.Download),
    executableDir: directory(BaseDirectory.Executable),
    extname: async (path) => invoke('plugin:path|extname', { path }),
    fontDir: directory(BaseDirectory.Font),
    homeDir: directory(BaseDirectory.Home),
    isAbsolute: async (path) => invoke('plugin:path|is_absolute', { path }),
    join: async (...paths) => invoke('plugin:path|join', { paths }),
    localDataDir: directory(BaseDirectory.LocalData),
    normalize: async (path) => invoke('plugin:path|normalize', { path }),
    pictureDir: directory(BaseDirectory.Picture),
    publicDir: directory(BaseDirectory.Public),
    resolve: async (...paths) => invoke('plugin:path|resolve', { paths }),
    resolveResource: async (path) =>
      invoke('plugin:path|resolve_directory', { directory: BaseDirectory.Resource, path }),
    resourceDir: directory(BaseDirectory.Resource),
    runtimeDir: directory(BaseDirectory.Runtime),
    sep: () => window.__SHELL_INTERNALS__.plugins.path.sep,
    tempDir: directory(BaseDirectory.Temp),
    templateDir: directory(BaseDirectory.Template),
    videoDir: directory(BaseDirectory.Video)
  })

  parts.namespaces.path = path
})(window.__SHELL_API_PARTS__)
