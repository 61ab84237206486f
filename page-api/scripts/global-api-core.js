// The global page API, window.__SHELL__: thin page-side wrappers over the shell's commands,
// one frozen namespace each. Every call that reaches native code goes through the bridge object's
// `invoke` as "plugin:<plugin>|<command>" with an object of named arguments.
var __SHELL_IIFE__ = (function () {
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

  class Image extends Resource {
    static async new(rgba, width, height) {
      const rid = await invoke('plugin:image|new', { rgba: byteArray(rgba), width, height })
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

  // Menus. The objects live in the shell, held by resource id; a page names an existing one as
  // [rid, kind]. Options may carry an `action`, called with the item's id when it is chosen.
  const NativeIcon = Object.freeze(
    Object.fromEntries(
      [
        'Add', 'Advanced', 'Bluetooth', 'Bookmarks', 'Caution', 'ColorPanel', 'ColumnView',
        'Computer', 'EnterFullScreen', 'Everyone', 'ExitFullScreen', 'FlowView', 'Folder',
        'FolderBurnable', 'FolderSmart', 'FollowLinkFreestanding', 'FontPanel', 'GoLeft',
        'GoRight', 'Home', 'IChatTheater', 'IconView', 'Info', 'InvalidDataFreestanding',
        'LeftFacingTriangle', 'ListView', 'LockLocked', 'LockUnlocked', 'MenuMixedState',
        'MenuOnState', 'MobileMe', 'MultipleDocuments', 'Network', 'Path', 'PreferencesGeneral',
        'QuickLook', 'RefreshFreestanding', 'Refresh', 'Remove', 'RevealFreestanding',
        'RightFacingTriangle', 'Share', 'Slideshow', 'SmartBadge', 'StatusAvailable',
        'StatusNone', 'StatusPartiallyAvailable', 'StatusUnavailable',
        'StopProgressFreestanding', 'StopProgress', 'TrashEmpty', 'TrashFull', 'User',
        'UserAccounts', 'UserGroup', 'UserGuest'
      ].map((name) => [name, name])
    )
  )

  // Options as the shell takes them: items as references or payloads, actions as channels,
  // icons as image arguments.
  function menuPayload(options) {
    if (options === null || options === undefined) {
      return options
    }
    const { action, items, icon, item, ...rest } = options
    const payload = { ...rest }
    if (action) {
      payload.handler = new Channel(action)
    }
    if (items !== undefined) {
      payload.items = items.map(menuEntry)
    }
    if (icon !== undefined) {
      payload.icon = transformImage(icon)
    }
    if (item !== undefined) {
      payload.item =
        typeof item === 'object' && item !== null && 'About' in item && item.About
          ? { About: { ...item.About, icon: transformImage(item.About.icon) ?? undefined } }
          : item
    }
    return payload
  }

  function menuEntry(entry) {
    return entry instanceof MenuItemBase ? [entry.rid, entry.kind] : menuPayload(entry)
  }

  async function newMenuObject(kind, options) {
    return invoke('plugin:menu|new', { kind, options: menuPayload(options) })
  }

  class MenuItemBase extends Resource {
    #id
    #kind

    get id() {
      return this.#id
    }

    get kind() {
      return this.#kind
    }

    constructor(rid, id, kind) {
      super(rid)
      this.#id = id
      this.#kind = kind
    }

    call(command, args = {}) {
      return invoke(`plugin:menu|${command}`, { rid: this.rid, kind: this.kind, ...args })
    }
  }

  // Titles and the enabled state, shared by the kinds that have them.
  const titled = {
    text() {
      return this.call('text')
    },
    setText(text) {
      return this.call('set_text', { text })
    }
  }
  const switchable = {
    isEnabled() {
      return this.call('is_enabled')
    },
    setEnabled(enabled) {
      return this.call('set_enabled', { enabled })
    }
  }
  const withShortcut = {
    setAccelerator(accelerator) {
      return this.call('set_accelerator', { accelerator })
    }
  }
  const holdsItems = {
    append(items) {
      return this.call('append', { items: [items].flat().map(menuEntry) })
    },
    prepend(items) {
      return this.call('prepend', { items: [items].flat().map(menuEntry) })
    },
    insert(items, position) {
      return this.call('insert', { items: [items].flat().map(menuEntry), position })
    },
    remove(item) {
      return this.call('remove', { item: [item.rid, item.kind] })
    },
    async removeAt(position) {
      const triple = await this.call('remove_at', { position })
      return triple === null ? null : itemFromKind(triple)
    },
    async items() {
      return (await this.call('items')).map(itemFromKind)
    },
    async get(id) {
      const triple = await this.call('get', { id })
      return triple === null ? null : itemFromKind(triple)
    },
    popup(at, window) {
      const position =
        at === undefined || at === null ? null : at instanceof Position ? at : new Position(at)
      const label = typeof window === 'string' ? window : window?.label ?? null
      return this.call('popup', { at: position, window: label })
    }
  }

  class MenuItem extends MenuItemBase {
    constructor(rid, id) {
      super(rid, id, 'MenuItem')
    }

    static async new(options) {
      return new MenuItem(...(await newMenuObject('MenuItem', options)))
    }
  }
  Object.assign(MenuItem.prototype, titled, switchable, withShortcut)

  class CheckMenuItem extends MenuItemBase {
    constructor(rid, id) {
      super(rid, id, 'Check')
    }

    static async new(options) {
      return new CheckMenuItem(...(await newMenuObject('Check', options)))
    }

    isChecked() {
      return this.call('is_checked')
    }

    setChecked(checked) {
      return this.call('set_checked', { checked })
    }
  }
  Object.assign(CheckMenuItem.prototype, titled, switchable, withShortcut)

  class IconMenuItem extends MenuItemBase {
    constructor(rid, id) {
      super(rid, id, 'Icon')
    }

    static async new(options) {
      return new IconMenuItem(...(await newMenuObject('Icon', options)))
    }

    setIcon(icon) {
      return this.call('set_icon', { icon: transformImage(icon) })
    }
  }
  Object.assign(IconMenuItem.prototype, titled, switchable, withShortcut)

  class PredefinedMenuItem extends MenuItemBase {
    constructor(rid, id) {
      super(rid, id, 'Predefined')
    }

    static async new(options) {
      return new PredefinedMenuItem(...(await newMenuObject('Predefined', options)))
    }
  }
  Object.assign(PredefinedMenuItem.prototype, titled)

  class Submenu extends MenuItemBase {
    constructor(rid, id) {
      super(rid, id, 'Submenu')
    }

    static async new(options) {
      return new Submenu(...(await newMenuObject('Submenu', options)))
    }

    setAsWindowsMenuForNSApp() {
      return this.call('set_as_windows_menu_for_nsapp')
    }

    setAsHelpMenuForNSApp() {
      return this.call('set_as_help_menu_for_nsapp')
    }
  }
  Object.assign(Submenu.prototype, titled, switchable, holdsItems)

  class Menu extends MenuItemBase {
    constructor(rid, id) {
      super(rid, id, 'Menu')
    }

    static async new(options) {
      return new Menu(...(await newMenuObject('Menu', options)))
    }

    static async default() {
      return new Menu(...(await invoke('plugin:menu|create_default')))
    }

    async setAsAppMenu() {
      const previous = await this.call('set_as_app_menu')
      return previous === null ? null : new Menu(...previous)
    }

    async setAsWindowMenu(window) {
      const label = typeof window === 'string' ? window : window?.label ?? null
      const previous = await this.call('set_as_window_menu', { window: label })
      return previous === null ? null : new Menu(...previous)
    }
  }
  Object.assign(Menu.prototype, holdsItems)

  // The class for an item triple [rid, id, kind].
  function itemFromKind([rid, id, kind]) {
    const classes = {
      Menu,
      MenuItem,
      Predefined: PredefinedMenuItem,
      Submenu,
      Check: CheckMenuItem,
      Icon: IconMenuItem
    }
    return new classes[kind](rid, id)
  }

  const menu = Object.freeze({
    CheckMenuItem,
    IconMenuItem,
    Menu,
    MenuItem,
    NativeIcon,
    PredefinedMenuItem,
    Submenu,
    itemFromKind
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

  // Windows and web views. Each object names its window or web view by label and subscribes
  // to events aimed at it. "shell://created" and "shell://error" never cross the bridge: they
  // are delivered to the object's own handlers after its create command succeeds or fails.
  const localEvents = new Set(['shell://created', 'shell://error'])

  function currentLabels() {
    return window.__SHELL_INTERNALS__.metadata
  }

  class EventSource {
    #targetKind
    #local = new Map()

    constructor(targetKind) {
      this.#targetKind = targetKind
    }

    async listen(event, handler) {
      if (localEvents.has(event)) {
        const handlers = this.#local.get(event) ?? new Set()
        this.#local.set(event, handlers)
        handlers.add(handler)
        return async () => {
          handlers.delete(handler)
        }
      }
      return listen(event, handler, { target: { kind: this.#targetKind, label: this.label } })
    }

    async once(event, handler) {
      if (localEvents.has(event)) {
        const handlers = this.#local.get(event) ?? new Set()
        this.#local.set(event, handlers)
        const handleOnce = (eventData) => {
          handlers.delete(handleOnce)
          handler(eventData)
        }
        handlers.add(handleOnce)
        return async () => {
          handlers.delete(handleOnce)
        }
      }
      return once(event, handler, { target: { kind: this.#targetKind, label: this.label } })
    }

    async emit(event, payload) {
      if (localEvents.has(event)) {
        for (const handler of this.#local.get(event) ?? []) {
          handler({ event, id: -1, payload })
        }
        return
      }
      return emit(event, payload)
    }

    async emitTo(target, event, payload) {
      if (localEvents.has(event)) {
        return this.emit(event, payload)
      }
      return emitTo(target, event, payload)
    }

    // Sends a create command and reports its outcome on the local events.
    create(cmd, args) {
      invoke(cmd, args).then(
        () => this.emit('shell://created'),
        (error) => this.emit('shell://error', error)
      )
    }

    async onDragDropEvent(handler) {
      const position = (payload) => new PhysicalPosition(payload.position)
      const unlisteners = await Promise.all([
        this.listen(ShellEvent.DRAG_ENTER, (event) =>
          handler({
            ...event,
            payload: { type: 'enter', paths: event.payload.paths, position: position(event.payload) }
          })
        ),
        this.listen(ShellEvent.DRAG_OVER, (event) =>
          handler({ ...event, payload: { type: 'over', position: position(event.payload) } })
        ),
        this.listen(ShellEvent.DRAG_DROP, (event) =>
          handler({
            ...event,
            payload: { type: 'drop', paths: event.payload.paths, position: position(event.payload) }
          })
        ),
        this.listen(ShellEvent.DRAG_LEAVE, (event) =>
          handler({ ...event, payload: { type: 'leave' } })
        )
      ])
      return async () => {
        await Promise.all(unlisteners.map((stop) => stop()))
      }
    }
  }

  function monitor(value) {
    return value === null
      ? null
      : {
          name: value.name,
          scaleFactor: value.scaleFactor,
          position: new PhysicalPosition(value.position),
          size: new PhysicalSize(value.size),
          workArea: {
            position: new PhysicalPosition(value.workArea.position),
            size: new PhysicalSize(value.workArea.size)
          }
        }
  }

  class CloseRequestedEvent {
    #preventDefault = false

    constructor(event) {
      this.event = event.event
      this.id = event.id
    }

    preventDefault() {
      this.#preventDefault = true
    }

    isPreventDefault() {
      return this.#preventDefault
    }
  }

  const UserAttentionType = Object.freeze({ Critical: 1, Informational: 2 })

  const ProgressBarStatus = Object.freeze({
    None: 'none',
    Normal: 'normal',
    Indeterminate: 'indeterminate',
    Paused: 'paused',
    Error: 'error'
  })

  const Effect = Object.freeze({
    AppearanceBased: 'appearanceBased',
    Light: 'light',
    Dark: 'dark',
    MediumLight: 'mediumLight',
    UltraDark: 'ultraDark',
    Titlebar: 'titlebar',
    Selection: 'selection',
    Menu: 'menu',
    Popover: 'popover',
    Sidebar: 'sidebar',
    HeaderView: 'headerView',
    Sheet: 'sheet',
    WindowBackground: 'windowBackground',
    HudWindow: 'hudWindow',
    FullScreenUI: 'fullScreenUI',
    Tooltip: 'tooltip',
    ContentBackground: 'contentBackground',
    UnderWindowBackground: 'underWindowBackground',
    UnderPageBackground: 'underPageBackground',
    Mica: 'mica',
    Blur: 'blur',
    Acrylic: 'acrylic',
    Tabbed: 'tabbed',
    TabbedDark: 'tabbedDark',
    TabbedLight: 'tabbedLight'
  })

  const EffectState = Object.freeze({
    FollowsWindowActiveState: 'followsWindowActiveState',
    Active: 'active',
    Inactive: 'inactive'
  })

  // The window commands, as methods that read the window named by `label`.
  const windowReaders = {
    scaleFactor: ['scale_factor'],
    innerPosition: ['inner_position', (value) => new PhysicalPosition(value)],
    outerPosition: ['outer_position', (value) => new PhysicalPosition(value)],
    innerSize: ['inner_size', (value) => new PhysicalSize(value)],
    outerSize: ['outer_size', (value) => new PhysicalSize(value)],
    isFullscreen: ['is_fullscreen'],
    isMinimized: ['is_minimized'],
    isMaximized: ['is_maximized'],
    isFocused: ['is_focused'],
    isDecorated: ['is_decorated'],
    isResizable: ['is_resizable'],
    isMaximizable: ['is_maximizable'],
    isMinimizable: ['is_minimizable'],
    isClosable: ['is_closable'],
    isVisible: ['is_visible'],
    isEnabled: ['is_enabled'],
    isAlwaysOnTop: ['is_always_on_top'],
    title: ['title'],
    theme: ['theme'],
    toggleMaximize: ['internal_toggle_maximize']
  }

  class Window extends EventSource {
    constructor(label, options = {}) {
      super('Window')
      this.label = label
      if (!options.skip) {
        this.create('plugin:window|create', { options: { ...options, label } })
      }
    }

    static async getByLabel(label) {
      return (await getAllWindows()).find((w) => w.label === label) ?? null
    }

    static getCurrent() {
      return getCurrentWindow()
    }

    static async getAll() {
      return getAllWindows()
    }

    // The page may not close or destroy a window: the access rules refuse this command.
    async destroy() {
      return invoke('plugin:window|destroy', { label: this.label })
    }

    async onResized(handler) {
      return this.listen(ShellEvent.WINDOW_RESIZED, (event) =>
        handler({ ...event, payload: new PhysicalSize(event.payload) })
      )
    }

    async onMoved(handler) {
      return this.listen(ShellEvent.WINDOW_MOVED, (event) =>
        handler({ ...event, payload: new PhysicalPosition(event.payload) })
      )
    }

    async onFocusChanged(handler) {
      const stopFocus = await this.listen(ShellEvent.WINDOW_FOCUS, (event) =>
        handler({ ...event, payload: true })
      )
      const stopBlur = await this.listen(ShellEvent.WINDOW_BLUR, (event) =>
        handler({ ...event, payload: false })
      )
      return async () => {
        await Promise.all([stopFocus(), stopBlur()])
      }
    }

    async onScaleChanged(handler) {
      return this.listen(ShellEvent.WINDOW_SCALE_FACTOR_CHANGED, handler)
    }

    async onThemeChanged(handler) {
      return this.listen(ShellEvent.WINDOW_THEME_CHANGED, handler)
    }

    // Subscribing keeps the window open when the user asks to close it; unless the handler
    // prevents it, the window is then destroyed, which the access rules refuse to pages.
    async onCloseRequested(handler) {
      return this.listen(ShellEvent.WINDOW_CLOSE_REQUESTED, async (event) => {
        const request = new CloseRequestedEvent(event)
        await handler(request)
        if (!request.isPreventDefault()) {
          await this.destroy().catch((error) => console.error(error))
        }
      })
    }
  }

  for (const [method, [command, wrap]] of Object.entries(windowReaders)) {
    Object.defineProperty(Window.prototype, method, {
      value: async function () {
        const value = await invoke(`plugin:window|${command}`, { label: this.label })
        return wrap ? wrap(value) : value
      },
      writable: true,
      configurable: true
    })
  }

  function getCurrentWindow() {
    return new Window(currentLabels().currentWindow.label, { skip: true })
  }

  async function getAllWindows() {
    const labels = await invoke('plugin:window|get_all_windows')
    return labels.map((label) => new Window(label, { skip: true }))
  }

  const window_ = Object.freeze({
    CloseRequestedEvent,
    Effect,
    EffectState,
    LogicalPosition,
    LogicalSize,
    PhysicalPosition,
    PhysicalSize,
    ProgressBarStatus,
    UserAttentionType,
    Window,
    availableMonitors: async () =>
      (await invoke('plugin:window|available_monitors')).map(monitor),
    currentMonitor: async () => monitor(await invoke('plugin:window|current_monitor')),
    cursorPosition: async () => new PhysicalPosition(await invoke('plugin:window|cursor_position')),
    getAllWindows,
    getCurrentWindow,
    monitorFromPoint: async (x, y) =>
      monitor(await invoke('plugin:window|monitor_from_point', { x, y })),
    primaryMonitor: async () => monitor(await invoke('plugin:window|primary_monitor'))
  })

  class Webview extends EventSource {
    constructor(window, label, options = {}) {
      super('Webview')
      this.window = window
      this.label = label
      if (!options.skip) {
        this.create('plugin:webview|create_webview', {
          windowLabel: window.label,
          options: { ...options, label }
        })
      }
    }

    static async getByLabel(label) {
      return (await getAllWebviews()).find((w) => w.label === label) ?? null
    }

    static getCurrent() {
      return getCurrentWebview()
    }

    static async getAll() {
      return getAllWebviews()
    }

    async position() {
      return new PhysicalPosition(
        await invoke('plugin:webview|webview_position', { label: this.label })
      )
    }

    async size() {
      return new PhysicalSize(await invoke('plugin:webview|webview_size', { label: this.label }))
    }
  }

  function getCurrentWebview() {
    const labels = currentLabels()
    return new Webview(new Window(labels.currentWindow.label, { skip: true }),
      labels.currentWebview.label, { skip: true })
  }

  async function getAllWebviews() {
    const references = await invoke('plugin:webview|get_all_webviews')
    return references.map(
      (reference) =>
        new Webview(new Window(reference.windowLabel, { skip: true }), reference.label, {
          skip: true
        })
    )
  }

  const webview = Object.freeze({ Webview, getAllWebviews, getCurrentWebview })

  // A window and the web view that share its label.
  class WebviewWindow extends Window {
    constructor(label, options = {}) {
      super(label, { skip: true })
      if (!options.skip) {
        this.create('plugin:webview|create_webview_window', { options: { ...options, label } })
      }
    }

    async listen(event, handler) {
      return localEvents.has(event)
        ? super.listen(event, handler)
        : listen(event, handler, { target: { kind: 'WebviewWindow', label: this.label } })
    }

    async once(event, handler) {
      return localEvents.has(event)
        ? super.once(event, handler)
        : once(event, handler, { target: { kind: 'WebviewWindow', label: this.label } })
    }

    static async getByLabel(label) {
      return (await getAllWebviewWindows()).find((w) => w.label === label) ?? null
    }

    static getCurrent() {
      return getCurrentWebviewWindow()
    }

    static async getAll() {
      return getAllWebviewWindows()
    }
  }

  for (const method of ['position', 'size']) {
    Object.defineProperty(WebviewWindow.prototype, method, {
      value: Webview.prototype[method],
      writable: true,
      configurable: true
    })
  }

  function getCurrentWebviewWindow() {
    return new WebviewWindow(currentLabels().currentWebview.label, { skip: true })
  }

  async function getAllWebviewWindows() {
    const references = await invoke('plugin:webview|get_all_webviews')
    return references
      .filter((reference) => reference.windowLabel === reference.label)
      .map((reference) => new WebviewWindow(reference.label, { skip: true }))
  }

  const webviewWindow = Object.freeze({
    WebviewWindow,
    getAllWebviewWindows,
    getCurrentWebviewWindow
  })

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

  return {
    app,
    core,
    dpi,
    event,
    image,
    menu,
    mocks,
    path,
    tray,
    webview,
    webviewWindow,
    window: window_
  }
})()
window.__SHELL__ = __SHELL_IIFE__
