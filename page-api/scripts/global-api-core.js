// The global page API's core: thin page-side wrappers over the shell's commands, one frozen
// namespace each. Every call that reaches native code goes through the bridge object's `invoke`
// as "plugin:<plugin>|<command>" with an object of named arguments. The menu, window and web-view
// namespaces come from their plugins' scripts, which build on what this one hands over; the last
// script of the API (global-api-end.js) makes window.__SHELL__ of them all.
;(function () {
  const internals = window.__SHELL_INTERNALS__
  const SERIALIZE_TO_IPC_FN = '__SHELL_TO_IPC_KEY__'

  function transformCallback(callback, once = false) {
    return internals.transformCallback(callback, once)
  }

  function invoke(cmd, args = {}, options) {
    return internals.invoke(cmd, args, options)
  }

  function convertFileSrc(filePath, protocol = 'asset') {
    return internals.convertFileSrc(filePath, protocol)
  }

  function isShell() {
    return !!(globalThis || window).isShell
  }

  // A channel: messages from native code, handed over in index order.
  class Channel {
    #onmessage = () => {}
    #nextIndex = 0
    #held = new Map()
    #endIndex = undefined

    constructor(onmessage) {
      this.id = transformCallback((data) => this.#receive(data))
      Object.defineProperty(this, 'id', { writable: false })
      if (onmessage) {
        this.#onmessage = onmessage
      }
    }

    set onmessage(handler) {
      this.#onmessage = handler
    }

    get onmessage() {
      return this.#onmessage
    }

    #deliver(message) {
      try {
        this.#onmessage(message)
      } catch (error) {
        queueMicrotask(() => {
          throw error
        })
      }
    }

    #receive(data) {
      const index = data.index
      if ('end' in data) {
        if (index === this.#nextIndex) {
          this.cleanupCallback()
        } else {
          this.#endIndex = index
        }
        return
      }
      if (index !== this.#nextIndex) {
        this.#held.set(index, data.message)
        return
      }
      this.#deliver(data.message)
      this.#nextIndex += 1
      while (this.#held.has(this.#nextIndex)) {
        const message = this.#held.get(this.#nextIndex)
        this.#held.delete(this.#nextIndex)
        this.#deliver(message)
        this.#nextIndex += 1
      }
      if (this.#nextIndex === this.#endIndex) {
        this.cleanupCallback()
      }
    }

    cleanupCallback() {
      internals.unregisterCallback(this.id)
    }

    [SERIALIZE_TO_IPC_FN]() {
      return `__CHANNEL__:${this.id}`
    }

    toJSON() {
      return this[SERIALIZE_TO_IPC_FN]()
    }
  }

  class PluginListener {
    constructor(plugin, event, channelId) {
      this.plugin = plugin
      this.event = event
      this.channelId = channelId
    }

    async unregister() {
      return invoke(`plugin:${this.plugin}|remove_listener`, {
        event: this.event,
        channelId: this.channelId
      })
    }
  }

  async function addPluginListener(plugin, event, callback) {
    const handler = new Channel(callback)
    try {
      await invoke(`plugin:${plugin}|register_listener`, { event, handler })
    } catch {
      await invoke(`plugin:${plugin}|registerListener`, { event, handler })
    }
    return new PluginListener(plugin, event, handler.id)
  }

  async function checkPermissions(plugin) {
    return invoke(`plugin:${plugin}|check_permissions`)
  }

  async function requestPermissions(plugin) {
    return invoke(`plugin:${plugin}|request_permissions`)
  }

  class Resource {
    #rid

    get rid() {
      return this.#rid
    }

    constructor(rid) {
      this.#rid = rid
    }

    async close() {
      return invoke('plugin:resources|close', { rid: this.rid })
    }
  }

  const core = Object.freeze({
    Channel,
    PluginListener,
    Resource,
    SERIALIZE_TO_IPC_FN,
    addPluginListener,
    checkPermissions,
    convertFileSrc,
    invoke,
    isShell,
    requestPermissions,
    transformCallback
  })
  // Events: subscriptions, emitting, and the names of the shell's own events.
  const ShellEvent = Object.freeze({
    WINDOW_RESIZED: 'shell://resize',
    WINDOW_MOVED: 'shell://move',
    WINDOW_CLOSE_REQUESTED: 'shell://close-requested',
    WINDOW_DESTROYED: 'shell://destroyed',
    WINDOW_FOCUS: 'shell://focus',
    WINDOW_BLUR: 'shell://blur',
    WINDOW_SCALE_FACTOR_CHANGED: 'shell://scale-change',
    WINDOW_THEME_CHANGED: 'shell://theme-changed',
    WINDOW_CREATED: 'shell://window-created',
    WINDOW_SUSPENDED: 'shell://suspended',
    WINDOW_RESUMED: 'shell://resumed',
    WEBVIEW_CREATED: 'shell://webview-created',
    DRAG_ENTER: 'shell://drag-enter',
    DRAG_OVER: 'shell://drag-over',
    DRAG_DROP: 'shell://drag-drop',
    DRAG_LEAVE: 'shell://drag-leave'
  })

  function eventTarget(target) {
    return typeof target === 'string' ? { kind: 'AnyLabel', label: target } : target
  }

  async function unlisten(event, eventId) {
    window.__SHELL_EVENT_PLUGIN_INTERNALS__.unregisterListener(event, eventId)
    await invoke('plugin:event|unlisten', { event, eventId })
  }

  async function listen(event, handler, options) {
    const target = eventTarget(options?.target) ?? { kind: 'Any' }
    const eventId = await invoke('plugin:event|listen', {
      event,
      target,
      handler: transformCallback(handler)
    })
    return async () => unlisten(event, eventId)
  }

  async function once(event, handler, options) {
    return listen(
      event,
      (eventData) => {
        void unlisten(event, eventData.id)
        handler(eventData)
      },
      options
    )
  }

  async function emit(event, payload) {
    await invoke('plugin:event|emit', { event, payload })
  }

  async function emitTo(target, event, payload) {
    await invoke('plugin:event|emit_to', { target: eventTarget(target), event, payload })
  }

  const event = Object.freeze({ ShellEvent, emit, emitTo, listen, once })

  // Sizes and positions: logical pixels are physical pixels divided by the scale factor.
  class LogicalSize {
    type = 'Logical'

    constructor(width, height) {
      const size = typeof width === 'object' ? width : { width, height }
      this.width = size.width
      this.height = size.height
    }

    toLogical() {
      return this
    }

    toPhysical(scaleFactor) {
      return new PhysicalSize(this.width * scaleFactor, this.height * scaleFactor)
    }

    toJSON() {
      return { width: this.width, height: this.height }
    }
  }

  class PhysicalSize {
    type = 'Physical'

    constructor(width, height) {
      const size = typeof width === 'object' ? width : { width, height }
      this.width = size.width
      this.height = size.height
    }

    toLogical(scaleFactor) {
      return new LogicalSize(this.width / scaleFactor, this.height / scaleFactor)
    }

    toPhysical() {
      return this
    }

    toJSON() {
      return { width: this.width, height: this.height }
    }
  }

  class LogicalPosition {
    type = 'Logical'

    constructor(x, y) {
      const position = typeof x === 'object' ? x : { x, y }
      this.x = position.x
      this.y = position.y
    }

    toLogical() {
      return this
    }

    toPhysical(scaleFactor) {
      return new PhysicalPosition(this.x * scaleFactor, this.y * scaleFactor)
    }

    toJSON() {
      return { x: this.x, y: this.y }
    }
  }

  class PhysicalPosition {
    type = 'Physical'

    constructor(x, y) {
      const position = typeof x === 'object' ? x : { x, y }
      this.x = position.x
      this.y = position.y
    }

    toLogical(scaleFactor) {
      return new LogicalPosition(this.x / scaleFactor, this.y / scaleFactor)
    }

    toPhysical() {
      return this
    }

    toJSON() {
      return { x: this.x, y: this.y }
    }
  }

  // Either kind of size, tagged with its kind when sent: {"Logical": {...}} or {"Physical": {...}}.
  class Size {
    constructor(size) {
      this.size = size
    }

    toLogical(scaleFactor) {
      return this.size.toLogical(scaleFactor)
    }

    toPhysical(scaleFactor) {
      return this.size.toPhysical(scaleFactor)
    }

    toJSON() {
      return { [this.size.type]: this.size.toJSON() }
    }
  }

  class Position {
    constructor(position) {
      this.position = position
    }

    toLogical(scaleFactor) {
      return this.position.toLogical(scaleFactor)
    }

    toPhysical(scaleFactor) {
      return this.position.toPhysical(scaleFactor)
    }

    toJSON() {
      return { [this.position.type]: this.position.toJSON() }
    }
  }

  const dpi = Object.freeze({
    LogicalPosition,
    LogicalSize,
    PhysicalPosition,
    PhysicalSize,
    Position,
    Size
  })

  // Images: RGBA pixels held by the shell under a resource id.
  function byteArray(bytes) {
    return Array.from(bytes instanceof ArrayBuffer ? new Uint8Array(bytes) : bytes)
  }

  // The form an image argument takes in a command: an Image's id, or pixels, bytes or a path
  // (the shell accepts only the first two; it decodes no bytes or files).
  function transformImage(image) {
    if (image === null || image === undefined) {
      return null
    }
    if (typeof image === 'string' || typeof image === 'number') {
      return image
    }
    if (image instanceof Image) {
      return image.rid
    }
    if (image instanceof ArrayBuffer || ArrayBuffer.isView(image) || Array.isArray(image)) {
      return byteArray(image)
    }
    if (typeof image === 'object' && 'rgba' in image) {
      return { rgba: byteArray(image.rgba), width: image.width, height: image.height }
    }
    return image
  }

  // Bytes go as the call's body, where a JSON array of numbers would take about four times the
  // room (a 2048 x 2048 icon: 16 MiB against 60); the size goes in a header, as JSON with every
  // character outside ASCII escaped, so that any value reaches the shell's argument checks.
  function pixelBytes(rgba) {
    if (rgba instanceof ArrayBuffer) {
      return new Uint8Array(rgba)
    }
    if (rgba instanceof Uint8Array || rgba instanceof Uint8ClampedArray) {
      return new Uint8Array(rgba.buffer, rgba.byteOffset, rgba.byteLength)
    }
    return null
  }
  function asciiJson(value) {
    return JSON.stringify(value).replace(
      /[\u007f-\uffff]/g,
      (c) => '\\u' + c.charCodeAt(0).toString(16).padStart(4, '0')
    )
  }

  class Image extends Resource {
    static async new(rgba, width, height) {
      const bytes = pixelBytes(rgba)
      const rid =
        bytes === null
          ? await invoke('plugin:image|new', { rgba: byteArray(rgba), width, height })
          : await invoke('plugin:image|new', bytes, {
            headers: { 'Shell-Image-Size': asciiJson({ width, height }) }
          })
      return new Image(rid)
    }

    static async fromBytes(bytes) {
      const rid = await invoke('plugin:image|from_bytes', { bytes: transformImage(bytes) })
      return new Image(rid)
    }

    static async fromPath(path) {
      const rid = await invoke('plugin:image|from_path', { path })
      return new Image(rid)
    }

    async rgba() {
      const bytes = await invoke('plugin:image|rgba', { rid: this.rid })
      return new Uint8Array(bytes)
    }

    async size() {
      return invoke('plugin:image|size', { rid: this.rid })
    }
  }

  const image = Object.freeze({ Image, transformImage })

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

  // Tray icons. The shell has no tray: every call fails with "plugin tray not found".
  class TrayIcon extends Resource {
    constructor(rid, id) {
      super(rid)
      this.id = id
    }

    static async new(options = {}) {
      const handler = new Channel((event) => options.action?.(event))
      const { action, icon, menu, ...rest } = options
      const [rid, id] = await invoke('plugin:tray|new', {
        options: {
          ...rest,
          icon: transformImage(icon),
          menu: menu ? [menu.rid, menu.kind] : undefined
        },
        handler
      })
      return new TrayIcon(rid, id)
    }

    static async getById(id) {
      const rid = await invoke('plugin:tray|get_by_id', { id })
      return rid === null ? null : new TrayIcon(rid, id)
    }

    static async removeById(id) {
      return invoke('plugin:tray|remove_by_id', { id })
    }

    async setIcon(icon) {
      return invoke('plugin:tray|set_icon', { rid: this.rid, icon: transformImage(icon) })
    }

    async setMenu(menu) {
      return invoke('plugin:tray|set_menu', {
        rid: this.rid,
        menu: menu ? [menu.rid, menu.kind] : null
      })
    }

    async setTooltip(tooltip) {
      return invoke('plugin:tray|set_tooltip', { rid: this.rid, tooltip })
    }

    async setTitle(title) {
      return invoke('plugin:tray|set_title', { rid: this.rid, title })
    }

    async setVisible(visible) {
      return invoke('plugin:tray|set_visible', { rid: this.rid, visible })
    }

    async setTempDirPath(path) {
      return invoke('plugin:tray|set_temp_dir_path', { rid: this.rid, path })
    }

    async setIconAsTemplate(asTemplate) {
      return invoke('plugin:tray|set_icon_as_template', { rid: this.rid, asTemplate })
    }

    async setShowMenuOnLeftClick(onLeft) {
      return invoke('plugin:tray|set_show_menu_on_left_click', { rid: this.rid, onLeft })
    }
  }

  const tray = Object.freeze({ TrayIcon })

  // Test aids: they replace the bridge object's functions with stand-ins. Inside the shell
  // those functions are read-only, so the aids throw there instead of changing nothing quietly.
  const mockedMembers = [
    'invoke',
    'transformCallback',
    'unregisterCallback',
    'runCallback',
    'callbacks',
    'convertFileSrc',
    'metadata'
  ]

  function writableBridge() {
    const internals = window.__SHELL_INTERNALS__
    const descriptor = Object.getOwnPropertyDescriptor(internals, 'invoke')
    if (descriptor && !descriptor.writable && !descriptor.set) {
      throw new Error(
        'mocks work only outside the shell: inside Dovrel the bridge cannot be replaced'
      )
    }
    return internals
  }

  function mockIPC(handler, options = {}) {
    const internals = writableBridge()
    const callbacks = new Map()
    let nextCallbackId = 1
    internals.callbacks = callbacks
    internals.transformCallback = (callback, once = false) => {
      const id = nextCallbackId++
      callbacks.set(id, (data) => {
        if (once) {
          callbacks.delete(id)
        }
        return callback && callback(data)
      })
      return id
    }
    internals.unregisterCallback = (id) => callbacks.delete(id)
    internals.runCallback = (id, data) => {
      const callback = callbacks.get(id)
      if (callback) {
        callback(data)
      } else {
        console.warn(`[Dovrel mocks] Couldn't find callback id ${id}.`)
      }
    }

    // With shouldMockEvents the event commands are answered here: listen, unlisten, and emit or
    // emit_to delivering to every handler of that name.
    const listeners = new Map()
    let nextEventId = 0
    function mockEvent(cmd, args) {
      switch (cmd) {
        case 'plugin:event|listen': {
          const id = nextEventId++
          const handlers = listeners.get(args.event) ?? new Map()
          listeners.set(args.event, handlers)
          handlers.set(id, args.handler)
          return { value: id }
        }
        case 'plugin:event|unlisten':
          listeners.get(args.event)?.delete(args.eventId)
          return { value: null }
        case 'plugin:event|emit':
        case 'plugin:event|emit_to':
          for (const [id, callbackId] of listeners.get(args.event) ?? []) {
            internals.runCallback(callbackId, { event: args.event, payload: args.payload ?? null, id })
          }
          return { value: null }
        default:
          return undefined
      }
    }
    window.__SHELL_EVENT_PLUGIN_INTERNALS__.unregisterListener = (event, id) => {
      const callbackId = listeners.get(event)?.get(id)
      if (callbackId !== undefined) {
        callbacks.delete(callbackId)
      }
    }

    internals.invoke = async (cmd, args = {}, invokeOptions) => {
      if (options.shouldMockEvents && cmd.startsWith('plugin:event|')) {
        const answer = mockEvent(cmd, args)
        if (answer) {
          return answer.value
        }
      }
      return handler(cmd, args, invokeOptions)
    }
  }

  function mockWindows(current, ..._additionalWindows) {
    const internals = writableBridge()
    internals.metadata = {
      currentWindow: { label: current },
      currentWebview: { windowLabel: current, label: current }
    }
  }

  function mockConvertFileSrc(osName) {
    const internals = writableBridge()
    internals.convertFileSrc = (filePath, protocol = 'asset') => {
      const encoded = encodeURIComponent(filePath)
      return osName === 'windows' || osName === 'android'
        ? `http://${protocol}.localhost/${encoded}`
        : `${protocol}://localhost/${encoded}`
    }
  }

  function clearMocks() {
    const internals = writableBridge()
    for (const member of mockedMembers) {
      delete internals[member]
    }
    delete window.__SHELL_EVENT_PLUGIN_INTERNALS__.unregisterListener
  }

  const mocks = Object.freeze({ clearMocks, mockConvertFileSrc, mockIPC, mockWindows })

  // The hand-over to the API's other scripts: what they share, and the namespaces so far. It is
  // not part of the API; global-api-end.js removes it.
  Object.defineProperty(window, '__SHELL_API_PARTS__', {
    value: {
      shared: Object.freeze({
        Channel,
        LogicalPosition,
        LogicalSize,
        PhysicalPosition,
        PhysicalSize,
        Position,
        Resource,
        ShellEvent,
        emit,
        emitTo,
        invoke,
        listen,
        once,
        transformImage
      }),
      namespaces: { app, core, dpi, event, image, mocks, path, tray }
    },
    configurable: true
  })
})()
