// The script-message channel: window.ipc.postMessage forwards a string to the native handler.
Object.defineProperty(window, 'ipc', {
  value: Object.freeze({
    postMessage: (message) => window.webkit.messageHandlers.ipc.postMessage(message)
  })
})
