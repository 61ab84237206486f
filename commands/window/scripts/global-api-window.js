// The window section of the global page API (window.__SHELL__.window), and the base that windows
// and web views share, handed over to the web-view section.
;(function (parts) {
  if (!parts) {
    return
  }
  const { LogicalPosition, LogicalSize, PhysicalPosition, PhysicalSize, invoke } = parts.shared
  const { ShellEvent, emit, emitTo, listen, once } = parts.namespaces.event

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

  parts.namespaces.window = window_
  parts.windows = Object.freeze({ EventSource, Window, currentLabels, localEvents })
})(window.__SHELL_API_PARTS__)
