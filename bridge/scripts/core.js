// The bridge's core functions: file URLs, the callback registry and invoke.
;(function () {
  const internals = window.__SHELL_INTERNALS__
  const osName = __TEMPLATE_os_name__
  const protocolScheme = __TEMPLATE_protocol_scheme__

  Object.defineProperty(internals, 'convertFileSrc', {
    value: function (filePath, protocol = 'asset') {
      const path = encodeURIComponent(filePath)
      return osName === 'windows' || osName === 'android'
        ? `${protocolScheme}://${protocol}.localhost/${path}`
        : `${protocol}://localhost/${path}`
    }
  })

  const callbacks = new Map()

  // Callback ids are random. They are drawn from the crypto source 256 at a time: one call into
  // the engine's random source per 128 invokes instead of two per invoke.
  const randomIds = new Uint32Array(256)
  let nextRandomId = randomIds.length
  function uid() {
    if (nextRandomId === randomIds.length) {
      window.crypto.getRandomValues(randomIds)
      nextRandomId = 0
    }
    return randomIds[nextRandomId++]
  }

  Object.defineProperty(internals, 'transformCallback', {
    value: function (callback, once = false) {
      const id = uid()
      callbacks.set(id, (data) => {
        if (once) {
          callbacks.delete(id)
        }
        return callback && callback(data)
      })
      return id
    }
  })

  Object.defineProperty(internals, 'unregisterCallback', {
    value: (id) => callbacks.delete(id)
  })

  Object.defineProperty(internals, 'runCallback', {
    value: (id, data) => {
      const callback = callbacks.get(id)
      if (callback) {
        callback(data)
      } else {
        console.warn(
          `[Dovrel] Couldn't find callback id ${id}. This might happen when the app is ` +
            'reloaded while a native asynchronous operation is still running.'
        )
      }
    }
  })

  Object.defineProperty(internals, 'callbacks', { value: callbacks })

  // Calls made before the pattern switch exists wait here; one poll sends them in order.
  const queue = []
  let polling = false
  function sendQueued() {
    if (typeof internals.ipc === 'function') {
      polling = false
      for (const message of queue.splice(0)) {
        internals.ipc(message)
      }
      return
    }
    setTimeout(sendQueued, 50)
  }

  Object.defineProperty(internals, 'invoke', {
    value: function (cmd, payload = {}, options) {
      return new Promise((resolve, reject) => {
        // The pair is registered directly: whichever runs first removes both, so the
        // once-wrappers of transformCallback would only add a call and a closure each.
        const callback = uid()
        const error = uid()
        callbacks.set(callback, (value) => {
          callbacks.delete(callback)
          callbacks.delete(error)
          resolve(value)
        })
        callbacks.set(error, (value) => {
          callbacks.delete(callback)
          callbacks.delete(error)
          reject(value)
        })
        const message = { cmd, callback, error, payload, options }
        if (typeof internals.ipc === 'function') {
          internals.ipc(message)
          return
        }
        queue.push(message)
        if (!polling) {
          polling = true
          setTimeout(sendQueued, 50)
        }
      })
    }
  })
})()
