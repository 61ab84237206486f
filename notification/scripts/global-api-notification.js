// The notification section of the global page API (window.__SHELL__.notification).
