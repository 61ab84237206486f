// The page API outside the shell: stand-ins for the bridge, the mocks, and the wrappers' calls.
import './load.mjs'
import { test, beforeEach } from 'node:test'
import assert from 'node:assert/strict'

const api = __SHELL__
const { mocks, core } = api

beforeEach(() => mocks.clearMocks())

test('every namespace is frozen and nothing answers until a mock does', async () => {
  for (const name of ['app', 'core', 'dpi', 'event', 'image', 'mocks', 'path', 'tray', 'webview',
    'webviewWindow', 'window']) {
    assert.ok(Object.isFrozen(api[name]), name)
  }
  await assert.rejects(api.app.getName(), /plugin:app\|name: not running inside Dovrel/)
  mocks.mockIPC(() => 'Mocked')
  assert.equal(await api.app.getName(), 'Mocked')
  mocks.clearMocks()
  await assert.rejects(api.app.getName(), /not running inside Dovrel/)
})

test('the wrappers send the commands and arguments of the shell', async () => {
  const calls = []
  const headers = []
  mocks.mockIPC((cmd, args, options) => {
    calls.push({ cmd, args })
    headers.push(options?.headers)
    if (cmd === 'plugin:webview|get_all_webviews') {
      return [{ windowLabel: 'main', label: 'main' }]
    }
    return cmd === 'plugin:window|monitor_from_point' ? null : 7
  })
  const image = await api.image.Image.new(new Uint8Array([1, 2, 3, 4]), 1, 1)
  await image.size()
  await image.close()
  await api.path.resolveResource('icons/a.png')
  await api.path.join('a', 'b')
  await api.path.basename('/x/report.txt', '.txt')
  await api.window.monitorFromPoint(10, 20)
  await new api.window.Window('other', { skip: true }).isMaximized()
  const [webview] = await api.webview.getAllWebviews()
  await webview.size()
  assert.deepEqual(calls.slice(0, 9), [
    { cmd: 'plugin:image|new', args: new Uint8Array([1, 2, 3, 4]) },
    { cmd: 'plugin:image|size', args: { rid: 7 } },
    { cmd: 'plugin:resources|close', args: { rid: 7 } },
    { cmd: 'plugin:path|resolve_directory', args: { directory: 11, path: 'icons/a.png' } },
    { cmd: 'plugin:path|join', args: { paths: ['a', 'b'] } },
    { cmd: 'plugin:path|basename', args: { path: '/x/report.txt', ext: '.txt' } },
    { cmd: 'plugin:window|monitor_from_point', args: { x: 10, y: 20 } },
    { cmd: 'plugin:window|is_maximized', args: { label: 'other' } },
    { cmd: 'plugin:webview|get_all_webviews', args: {} }
  ])
  assert.deepEqual(calls[9], { cmd: 'plugin:webview|webview_size', args: { label: 'main' } })
  // Pixels go as the body, their size as JSON in a header; an array of numbers as JSON.
  assert.deepEqual(headers[0], { 'Shell-Image-Size': '{"width":1,"height":1}' })
  await api.image.Image.new([5, 6, 7, 8], 1, 1)
  assert.deepEqual(calls[10], { cmd: 'plugin:image|new', args: { rgba: [5, 6, 7, 8], width: 1, height: 1 } })
  assert.equal(api.path.sep(), '/')
  assert.equal(api.path.delimiter(), ':')
  assert.equal(calls.length, 11, 'sep and delimiter call nothing')
})

test('sizes and positions convert between physical and logical pixels', () => {
  const { PhysicalSize, LogicalPosition, Size } = api.dpi
  const logical = new PhysicalSize(2560, 1680).toLogical(2)
  assert.deepEqual([logical.type, logical.width, logical.height], ['Logical', 1280, 840])
  const physical = new LogicalPosition({ x: -10, y: 5 }).toPhysical(1.5)
  assert.deepEqual([physical.type, physical.x, physical.y], ['Physical', -15, 7.5])
  assert.equal(JSON.stringify(new Size(logical)), '{"Logical":{"width":1280,"height":840}}')
})

test('a refused create reaches the object\'s own error handlers, not the bridge', async () => {
  mocks.mockIPC((cmd) => Promise.reject(`Command ${cmd} not allowed by ACL`))
  const created = new api.webviewWindow.WebviewWindow('second')
  const error = await new Promise((resolve) => created.once('shell://error', resolve))
  assert.deepEqual(error, {
    event: 'shell://error',
    id: -1,
    payload: 'Command plugin:webview|create_webview_window not allowed by ACL'
  })
})

test('mockWindows names the current window; mockConvertFileSrc forms file URLs', () => {
  mocks.mockWindows('editor', 'main')
  assert.equal(api.window.getCurrentWindow().label, 'editor')
  assert.equal(api.webview.getCurrentWebview().window.label, 'editor')
  assert.equal(core.convertFileSrc('a b', 'ipc'), 'ipc://localhost/a%20b')
  mocks.mockConvertFileSrc('windows')
  assert.equal(core.convertFileSrc('a b'), 'http://asset.localhost/a%20b')
  mocks.clearMocks()
  assert.equal(api.window.getCurrentWindow().label, 'main')
  assert.equal(core.convertFileSrc('a b'), 'asset://localhost/a%20b')
})

test('with mocked events, once delivers a single time and unlisten stops delivery', async () => {
  mocks.mockIPC(() => null, { shouldMockEvents: true })
  const seen = []
  const stop = await api.event.listen('status', (e) => seen.push(['listen', e.payload]))
  await api.event.once('status', (e) => seen.push(['once', e.payload]))
  await api.event.emit('status', 1)
  await api.event.emitTo('main', 'status', 2)
  await stop()
  await api.event.emit('status', 3)
  await api.event.emit('status')
  assert.deepEqual(seen, [['listen', 1], ['once', 1], ['listen', 2]])
})
