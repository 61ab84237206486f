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
  function draw() {
    if (nextRandomId === randomIds.length) {
      window.crypto.getRandomValues(randomIds)
      nextRandomId = 0
    }
    return randomIds[nextRandomId++]
  }
  // An id in use is never given again: it would replace the older entry, whose call would then
  // never settle (with 10 000 calls in flight, two of 20 000 random ids are equal about once in
  // twenty page loads). A source that keeps repeating itself gets the next free id.
  function uid() {
    for (let tries = 0; tries < 8; tries++) {
      const id = draw()
      if (!callbacks.has(id)) {
        return id
      }
    }
    let id = draw()
    while (callbacks.has(id)) {
      id = (id + 1) >>> 0
    }
    return id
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
        // The error id is drawn once the callback id is taken, so the two always differ.
        const callback = uid()
        let error = 0
        callbacks.set(callback, (value) => {
          callbacks.delete(callback)
          callbacks.delete(error)
          resolve(value)
        })
        error = uid()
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
