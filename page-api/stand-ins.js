// Dovrel's global page API, window.__SHELL__, for page code run outside the shell: in a plain
// browser or a JavaScript test runner. When no bridge object exists this part creates writable
// stand-ins for it, so that `__SHELL__.mocks` can answer the code's calls; until a mock is set,
// every command rejects. Inside the shell the real bridge is kept and nothing here runs.
;(function () {
  const root = globalThis
  if (typeof root.window === 'undefined') {
    root.window = root
  }
  if ('__SHELL_INTERNALS__' in root.window) {
    return
  }
  const callbacks = new Map()
  let nextCallbackId = 1
  // The defaults live on the prototype: the mocks set own members, and clearing them brings
  // these back.
  const defaults = {
    plugins: { path: { sep: '/', delimiter: ':' } },
    metadata: { currentWindow: { label: 'main' }, currentWebview: { label: 'main' } },
    callbacks,
    transformCallback(callback, once = false) {
      const id = nextCallbackId++
      callbacks.set(id, (data) => {
        if (once) {
          callbacks.delete(id)
        }
        return callback && callback(data)
      })
      return id
    },
    unregisterCallback: (id) => callbacks.delete(id),
    runCallback(id, data) {
      callbacks.get(id)?.(data)
    },
    convertFileSrc: (filePath, protocol = 'asset') =>
      `${protocol}://localhost/${encodeURIComponent(filePath)}`,
    invoke: (cmd) =>
      Promise.reject(`${cmd}: not running inside Dovrel; answer commands with mocks.mockIPC`)
  }
  root.window.__SHELL_INTERNALS__ = Object.create(defaults)
  root.window.__SHELL_EVENT_PLUGIN_INTERNALS__ = Object.create({ unregisterListener() {} })
})()
