// The global page API, window.__SHELL__: the `core` and `event` namespaces.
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

  return { core, event }
})()
window.__SHELL__ = __SHELL_IIFE__
