// Example page code: a status line about the window, kept up to date as the window is resized.
// docs/PAGE-API.md walks through it and through its test, which runs outside the shell.

export async function windowStatus(): Promise<string> {
  const { app, window: windows } = __SHELL__
  const current = windows.getCurrentWindow()
  const [name, version, size, scale, monitor] = await Promise.all([
    app.getName(),
    app.getVersion(),
    current.innerSize(),
    current.scaleFactor(),
    windows.currentMonitor()
  ])
  const logical = size.toLogical(scale)
  const where = monitor === null ? 'off screen' : `on ${monitor.name ?? 'an unnamed display'}`
  return `${name} ${version}: ${logical.width}×${logical.height} at scale ${scale}, ${where}`
}

// Writes the window's physical size into `target` on every resize; resolves to the function
// that stops it.
export async function showSizeIn(target: { textContent: string | null }) {
  return __SHELL__.window.getCurrentWindow().onResized(({ payload }) => {
    target.textContent = `${payload.width}×${payload.height}`
  })
}

// The shell's own events carry typed payloads.
export async function logMoves(log: (text: string) => void) {
  const { event } = __SHELL__
  return event.listen(event.ShellEvent.WINDOW_MOVED, ({ payload }) => {
    log(`moved to ${payload.x},${payload.y}`)
  })
}

// Tells the user, with a button that the page hears about.
export async function offerReload(onReload: () => void) {
  const { notification } = __SHELL__
  await notification.registerActionTypes([
    { id: 'update', actions: [{ id: 'reload', title: 'Reload now' }] }
  ])
  await notification.onAction(({ actionId }) => {
    if (actionId === 'reload') {
      onReload()
    }
  })
  notification.sendNotification({
    title: 'A new version is ready',
    body: 'Reload to use it.',
    actionTypeId: 'update',
    schedule: notification.Schedule.every(notification.ScheduleEvery.Day, 1)
  })
}

// A Tools menu beside the application's own menus; `onRun` is called when the user chooses Run.
export async function installToolsMenu(onRun: () => void) {
  const { Menu, Submenu, PredefinedMenuItem } = __SHELL__.menu
  const tools = await Submenu.new({
    text: 'Tools',
    items: [
      { id: 'run', text: 'Run', accelerator: 'CmdOrCtrl+R', action: onRun },
      await PredefinedMenuItem.new({ item: 'Separator' }),
      { text: 'Word wrap', checked: true },
    ],
  })
  const menu = await Menu.default()
  await menu.append(tools)
  return menu.setAsAppMenu()
}
