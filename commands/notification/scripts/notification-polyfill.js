// Replaces the page's Notification constructor with one backed by desktop notifications.
// Filled in with start-up's platform flag: true only on Windows.
const isWindows = __TEMPLATE_windows__
const invoke = window.__SHELL_INTERNALS__.invoke

let permissionValue = 'default'
let insideSet = false

function setPermission(value) {
  insideSet = true
  window.Notification.permission = value
  insideSet = false
}

async function isPermissionGranted() {
  if (permissionValue !== 'default') {
    return permissionValue === 'granted'
  }
  return isWindows || invoke('plugin:notification|is_permission_granted', {})
}

// Shows a notification; the new object carries nothing. The options object gets the title and
// is frozen, so passing it again throws in the constructor.
window.Notification = function (title, options) {
  // Object.assign wraps a value that is not an object (a string travels on as a JSON string,
  // which the shell refuses).
  const opts = Object.assign(options || {}, { title })
  ;(async () => {
    Object.freeze(opts)
    invoke('plugin:notification|notify', { options: opts })
  })()
}

window.Notification.requestPermission = function () {
  return invoke('plugin:notification|request_permission', {}).then((answer) => {
    setPermission(
      answer === 'prompt' || answer === 'prompt-with-rationale' ? 'default' : answer
    )
    return answer
  })
}

Object.defineProperty(window.Notification, 'permission', {
  enumerable: true,
  get: () => permissionValue,
  set: (value) => {
    if (!insideSet) {
      throw new Error('Readonly property')
    }
    permissionValue = value
  }
})

// Asked once the page starts: not by a document of no origin (the shell's offline and error
// pages, sandboxed documents), which the bridge refuses outright; and a page the access rules
// refuse keeps the default.
if (window.origin !== 'null') {
  isPermissionGranted().then(
    (granted) => {
      setPermission(granted === null ? 'default' : granted ? 'granted' : 'denied')
    },
    () => {}
  )
}
