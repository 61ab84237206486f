(event, eventId) => {
  const listeners = window.__internal_unstable_listeners_object_id__[event]
  const listener = listeners && listeners[eventId]
  if (listener) {
    window.__SHELL_INTERNALS__.unregisterCallback(listener.handlerId)
  }
}
