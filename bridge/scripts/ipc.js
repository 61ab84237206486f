// The script-message channel: window.ipc.postMessage forwards a string to the shell through the
// function every frame is given, which reports the frame that called it.
;(function () {
  const post = window[__TEMPLATE_post_function__]
  Object.defineProperty(window, 'ipc', {
    value: Object.freeze({
      postMessage: (message) => post(message)
    })
  })
})()
