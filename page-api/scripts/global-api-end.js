// The global page API is complete: window.__SHELL__ holds every namespace the API's scripts made,
// in name order, and the hand-over between those scripts goes.
var __SHELL_IIFE__ = (function () {
  const parts = window.__SHELL_API_PARTS__
  delete window.__SHELL_API_PARTS__
  if (!parts) {
    return undefined
  }
  const names = Object.keys(parts.namespaces).sort()
  return Object.fromEntries(names.map((name) => [name, parts.namespaces[name]]))
})()
window.__SHELL__ = __SHELL_IIFE__
