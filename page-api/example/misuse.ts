// Mistakes the declarations must catch: each line below is a type error, and the type check
// fails if one of them is accepted.
export async function misuse() {
  const { window: windows, path, image, event, menu } = __SHELL__
  const current = windows.getCurrentWindow()
  // @ts-expect-error a size has no x
  ;(await current.innerSize()).x
  // @ts-expect-error the monitor may be null
  ;(await windows.currentMonitor()).name
  // @ts-expect-error sep is read without a call to the shell, not awaited as a promise
  ;(await path.sep()).then
  // @ts-expect-error images are made from pixels, width and height
  await image.Image.new([0, 0, 0, 0])
  // @ts-expect-error the resize payload is a size, not a position
  await event.listen(event.ShellEvent.WINDOW_RESIZED, ({ payload }) => payload.x)
  // @ts-expect-error namespaces are read-only
  __SHELL__.window = windows
  // @ts-expect-error a notification's id is a number
  __SHELL__.notification.sendNotification({ title: 'Hi', id: 'one' })
  // @ts-expect-error an event target kind the shell does not know
  await event.emitTo({ kind: 'Frame', label: 'main' }, 'ready')
  // @ts-expect-error a menu item needs its text
  await menu.MenuItem.new({ id: 'open' })
  // @ts-expect-error predefined items are named by the shell's list
  await menu.PredefinedMenuItem.new({ item: 'Print' })
  // @ts-expect-error a check item's state is a boolean
  await menu.CheckMenuItem.new({ text: 'Wrap', checked: 'yes' })
}
