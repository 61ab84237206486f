// The pattern switch: under "brownfield" a message goes straight to the sender.
;(function () {
  const internals = window.__SHELL_INTERNALS__
  const pattern = internals.__SHELL_PATTERN__.pattern
  const isolationOrigin = __TEMPLATE_isolation_origin__
  void isolationOrigin // only the isolation pattern, not used here, would post to that frame
  Object.defineProperty(internals, 'ipc', {
    value: Object.freeze((message) => {
      if (pattern === 'brownfield') {
        internals.postMessage(message)
      } else {
        console.error('the bridge pattern "' + pattern + '" cannot send messages')
      }
    })
  })
})()
