// Drag regions: elements with data-shell-drag-region move or zoom the window.
const osName = __TEMPLATE_os_name__
const attribute = 'data-shell-drag-region'
const clickableTags = new Set(['A', 'BUTTON', 'INPUT', 'SELECT', 'TEXTAREA', 'LABEL', 'SUMMARY'])
const clickableRoles = new Set([
  'button', 'link', 'menuitem', 'tab', 'checkbox', 'radio', 'switch', 'option'
])

function isClickable(element) {
  if (clickableTags.has(element.tagName)) {
    return true
  }
  const editable = element.getAttribute('contenteditable')
  if (editable !== null && editable !== 'false') {
    return true
  }
  const tabindex = element.getAttribute('tabindex')
  if (tabindex !== null && tabindex !== '-1') {
    return true
  }
  const role = element.getAttribute('role')
  return role !== null && clickableRoles.has(role)
}

// Whether the event's composed path, from its target outwards, makes it a drag.
function isDragRegion(event) {
  for (const node of event.composedPath()) {
    if (!(node instanceof HTMLElement)) {
      continue
    }
    const value = node.getAttribute(attribute)
    if (value === null) {
      if (isClickable(node)) {
        return false
      }
      continue
    }
    if (value === 'false') {
      return false
    }
    if (value === 'deep') {
      return true
    }
    if (value === '' || value === 'true') {
      return node === event.target
    }
  }
  return false
}

let doubleClickAt = null
document.addEventListener('mousedown', (event) => {
  if (event.button !== 0 || (event.detail !== 1 && event.detail !== 2) || !isDragRegion(event)) {
    return
  }
  if (osName === 'macos' && event.detail === 2) {
    doubleClickAt = [event.clientX, event.clientY]
    return
  }
  event.preventDefault()
  event.stopImmediatePropagation()
  const command = event.detail === 2 ? 'internal_toggle_maximize' : 'start_dragging'
  window.__SHELL_INTERNALS__.invoke('plugin:window|' + command)
})
if (osName === 'macos') {
  document.addEventListener('mouseup', (event) => {
    if (
      event.button === 0 &&
      event.detail === 2 &&
      doubleClickAt !== null &&
      doubleClickAt[0] === event.clientX &&
      doubleClickAt[1] === event.clientY &&
      isDragRegion(event)
    ) {
      window.__SHELL_INTERNALS__.invoke('plugin:window|internal_toggle_maximize')
    }
    doubleClickAt = null
  })
}
