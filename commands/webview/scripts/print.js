// Printing goes through the web view plugin.
window.print = function () {
  return window.__SHELL_INTERNALS__.invoke('plugin:webview|print')
}
