// Marks the page as running in the shell and creates the bridge object when it is absent.
Object.defineProperty(window, 'isShell', { value: true })
if (!('__SHELL_INTERNALS__' in window)) {
  Object.defineProperty(window, '__SHELL_INTERNALS__', { value: { plugins: {} } })
}
