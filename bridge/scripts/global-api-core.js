// The global page API, window.__SHELL__: the `core` namespace.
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
  return { core }
})()
window.__SHELL__ = __SHELL_IIFE__
