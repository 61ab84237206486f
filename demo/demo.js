// The demo page's code: reads the app and the window through the page API, follows the window's
// events, and offers a notification with two actions, a page-built menu and a pop-up, file
// drops and events. It uses only commands the shell grants the web host's pages.
'use strict'

const shell = window.__SHELL__
const $ = (id) => document.getElementById(id)
const show = (id, text) => { $(id).textContent = text }
const status = (text) => show('status', text)

const px = (size) => `${size.width} × ${size.height} px`
const at = (position) => `${position.x}, ${position.y}`

async function showApp () {
  const { app } = shell
  const [name, version, identifier, bundle] = await Promise.all([
    app.getName(), app.getVersion(), app.getIdentifier(), app.getBundleType()])
  show('app-name', name)
  show('app-version', version)
  show('app-identifier', identifier)
  show('app-bundle', bundle)
}

async function showWindow () {
  const win = shell.window.getCurrentWindow()
  const monitorText = async () => {
    const monitor = await shell.window.currentMonitor()
    return monitor ? `${monitor.name ?? 'unnamed'}, ${px(monitor.size)}` : 'none'
  }
  const refresh = async () => {
    const [size, position, scale, monitor] = await Promise.all([
      win.innerSize(), win.outerPosition(), win.scaleFactor(), monitorText()])
    show('window-size', px(size))
    show('window-position', at(position))
    show('window-scale', String(scale))
    show('window-monitor', monitor)
  }
  await refresh()
  // The events carry the new figures; the monitor may change with either.
  await win.onResized(async ({ payload }) => {
    show('window-size', px(payload))
    show('window-monitor', await monitorText())
  })
  await win.onMoved(async ({ payload }) => {
    show('window-position', at(payload))
    show('window-monitor', await monitorText())
  })
  await win.onDragDropEvent(({ payload }) => {
    if (payload.type !== 'drop') return
    const list = $('drops')
    list.querySelector('.empty')?.remove()
    for (const path of payload.paths) {
      const item = document.createElement('li')
      item.textContent = path
      list.append(item)
    }
  })
}

async function setUpNotifications () {
  const { notification } = shell
  await notification.registerActionTypes([{
    id: 'demo-choice',
    actions: [{ id: 'accept', title: 'Accept' }, { id: 'decline', title: 'Decline' }]
  }])
  await notification.onAction(({ actionId }) => {
    show('notify-result', actionId === 'tap' ? 'the notification itself' : actionId)
  })
  let sent = 0
  $('notify').addEventListener('click', () => {
    sent += 1
    notification.sendNotification({
      title: 'Dovrel demo',
      body: `Notification ${sent}: accept or decline?`,
      actionTypeId: 'demo-choice'
    })
    show('notify-result', `waiting for notification ${sent}`)
  })
}

async function setUpMenus () {
  const { Menu, Submenu, PredefinedMenuItem } = shell.menu
  const chose = (id) => show('menu-result', id)
  const demo = await Submenu.new({
    text: 'Demo',
    items: [
      { id: 'hello', text: 'Say hello', accelerator: 'CmdOrCtrl+Shift+H', action: chose },
      { id: 'tidy', text: 'Tidy up', checked: true, action: chose },
      await PredefinedMenuItem.new({ item: 'Separator' }),
      { id: 'about-demo', text: 'About this demo', action: chose }
    ]
  })
  const bar = await Menu.default()
  await bar.append(demo)
  await bar.setAsAppMenu()

  const popup = await Menu.new({
    items: [
      { id: 'copy-link', text: 'Copy link', action: chose },
      { id: 'open-later', text: 'Open later', action: chose },
      { id: 'unavailable', text: 'Unavailable', enabled: false }
    ]
  })
  $('popup').addEventListener('click', (click) => {
    popup.popup(new shell.dpi.LogicalPosition(click.clientX, click.clientY))
  })
}

async function setUpEvents () {
  const { event } = shell
  let received = 0
  await event.listen('demo://ping', ({ payload }) => {
    received += 1
    show('events-result', `${received}: ping ${payload.n} sent at ${payload.at}`)
  })
  let sent = 0
  $('ping').addEventListener('click', () => {
    sent += 1
    event.emit('demo://ping', { n: sent, at: new Date().toLocaleTimeString() })
  })
}

async function start () {
  if (!shell) {
    status('Open this page in Dovrel: a browser has no shell to ask.')
    return
  }
  const parts = [showApp, showWindow, setUpNotifications, setUpMenus, setUpEvents]
  const failed = []
  for (const part of parts) {
    try {
      await part()
    } catch (error) {
      failed.push(`${part.name}: ${error}`)
    }
  }
  status(failed.length ? `Some parts failed: ${failed.join('; ')}` : 'Ready.')
  document.documentElement.dataset.ready = failed.length ? 'failed' : 'yes'
}

start()
