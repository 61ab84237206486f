// The global page API's core: thin page-side wrappers over the shell's commands, one frozen
// namespace each. Every call that reaches native code goes through the bridge object's `invoke`
// as "plugin:<plugin>|<command>" with an object of named arguments. The other namespaces (event,
// image, app, path, menu, window, web view) come from their plugins' scripts, which build on what
// this one hands over; the last script of the API (global-api-end.js) makes window.__SHELL__ of
// them all.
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

  // The namespaces made so far; the other sections add theirs (the tray's icons use the image
  // section's at call time).
  const namespaces = { core, dpi }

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
          icon: namespaces.image.transformImage(icon),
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
      return invoke('plugin:tray|set_icon', {
        rid: this.rid,
        icon: namespaces.image.transformImage(icon)
      })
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
  namespaces.tray = tray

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
  namespaces.mocks = mocks

  // The hand-over to the API's other scripts: what they share, and the namespaces so far (each
  // section adds its own, in the order the scripts are installed). It is not part of the API;
  // global-api-end.js removes it.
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
        addPluginListener,
        invoke,
        transformCallback
      }),
      namespaces
    },
    configurable: true
  })
})()
