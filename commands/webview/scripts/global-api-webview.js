// The web-view sections of the global page API (window.__SHELL__.webview and .webviewWindow).
;(function (parts) {
  if (!parts) {
    return
  }
  const { PhysicalPosition, PhysicalSize, invoke } = parts.shared
  const { listen, once } = parts.namespaces.event
  const { EventSource, Window, currentLabels, localEvents } = parts.windows

  class Webview extends EventSource {
    constructor(window, label, options = {}) {
      super('Webview')
      this.window = window
      this.label = label
      if (!options.skip) {
        this.create('plugin:webview|create_webview', {
          windowLabel: window.label,
          options: { ...options, label }
        })
      }
    }

    static async getByLabel(label) {
      return (await getAllWebviews()).find((w) => w.label === label) ?? null
    }

    static getCurrent() {
      return getCurrentWebview()
    }

    static async getAll() {
      return getAllWebviews()
    }

    async position() {
      return new PhysicalPosition(
        await invoke('plugin:webview|webview_position', { label: this.label })
      )
    }

    async size() {
      return new PhysicalSize(await invoke('plugin:webview|webview_size', { label: this.label }))
    }
  }

  function getCurrentWebview() {
    const labels = currentLabels()
    return new Webview(new Window(labels.currentWindow.label, { skip: true }),
      labels.currentWebview.label, { skip: true })
  }

  async function getAllWebviews() {
    const references = await invoke('plugin:webview|get_all_webviews')
    return references.map(
      (reference) =>
        new Webview(new Window(reference.windowLabel, { skip: true }), reference.label, {
          skip: true
        })
    )
  }

  const webview = Object.freeze({ Webview, getAllWebviews, getCurrentWebview })

  // A window and the web view that share its label.
  class WebviewWindow extends Window {
    constructor(label, options = {}) {
      super(label, { skip: true })
      if (!options.skip) {
        this.create('plugin:webview|create_webview_window', { options: { ...options, label } })
      }
    }

    async listen(event, handler) {
      return localEvents.has(event)
        ? super.listen(event, handler)
        : listen(event, handler, { target: { kind: 'WebviewWindow', label: this.label } })
    }

    async once(event, handler) {
      return localEvents.has(event)
        ? super.once(event, handler)
        : once(event, handler, { target: { kind: 'WebviewWindow', label: this.label } })
    }

    static async getByLabel(label) {
      return (await getAllWebviewWindows()).find((w) => w.label === label) ?? null
    }

    static getCurrent() {
      return getCurrentWebviewWindow()
    }

    static async getAll() {
      return getAllWebviewWindows()
    }
  }

  for (const method of ['position', 'size']) {
    Object.defineProperty(WebviewWindow.prototype, method, {
      value: Webview.prototype[method],
      writable: true,
      configurable: true
    })
  }

  function getCurrentWebviewWindow() {
    return new WebviewWindow(currentLabels().currentWebview.label, { skip: true })
  }

  async function getAllWebviewWindows() {
    const references = await invoke('plugin:webview|get_all_webviews')
    return references
      .filter((reference) => reference.windowLabel === reference.label)
      .map((reference) => new WebviewWindow(reference.label, { skip: true }))
  }

  const webviewWindow = Object.freeze({
    WebviewWindow,
    getAllWebviewWindows,
    getCurrentWebviewWindow
  })

  parts.namespaces.webview = webview
  parts.namespaces.webviewWindow = webviewWindow
})(window.__SHELL_API_PARTS__)
