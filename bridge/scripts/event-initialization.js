// The page's event-listener registry and the function native code delivers events through.
;(function () {
  Object.defineProperty(window, '__internal_unstable_listeners_object_id__', {
    value: Object.create(null)
  })
  Object.defineProperty(window, '__internal_unstable_listeners_function_id__', {
    value: (eventData, ids) => {
      const listeners = window.__internal_unstable_listeners_object_id__[eventData.event]
      if (!listeners) {
        return
      }
      for (const id of ids) {
        const listener = listeners[id]
        if (listener) {
          eventData.id = id
          window.__SHELL_INTERNALS__.runCallback(listener.handlerId, eventData)
        }
      }
    }
  })
})()
