// The example page's own test: the kind of test docs/PAGE-API.md shows page developers.
import './load.mjs'
import { test, beforeEach } from 'node:test'
import assert from 'node:assert/strict'
import { createRequire } from 'node:module'

const require = createRequire(import.meta.url)
const { windowStatus, showSizeIn, logMoves } = require(
  `${process.env.DOVREL_EXAMPLE_DIR}/window-status.js`
)
const { mocks, event } = __SHELL__

const monitor = {
  name: 'DP-1',
  size: { width: 3840, height: 2160 },
  position: { x: 0, y: 0 },
  workArea: { position: { x: 0, y: 0 }, size: { width: 3840, height: 2100 } },
  scaleFactor: 2
}

beforeEach(() => mocks.clearMocks())

test('the status line reads the window through the page API', async () => {
  const calls = []
  mocks.mockIPC((cmd, args) => {
    calls.push([cmd, args])
    switch (cmd) {
      case 'plugin:app|name':
        return 'Dovrel'
      case 'plugin:app|version':
        return '0.1.0'
      case 'plugin:window|inner_size':
        return { width: 2560, height: 1680 }
      case 'plugin:window|scale_factor':
        return 2
      case 'plugin:window|current_monitor':
        return monitor
    }
    throw `unexpected ${cmd}`
  })
  assert.equal(await windowStatus(), 'Dovrel 0.1.0: 1280×840 at scale 2, on DP-1')
  assert.deepEqual(calls.find(([cmd]) => cmd === 'plugin:window|inner_size')[1], { label: 'main' })

  mocks.mockWindows('second')
  mocks.mockIPC((cmd, args) => {
    if (cmd === 'plugin:window|inner_size' || cmd === 'plugin:window|scale_factor') {
      assert.equal(args.label, 'second')
    }
    if (cmd === 'plugin:window|inner_size') {
      return { width: 1, height: 1 }
    }
    return cmd === 'plugin:window|current_monitor' ? null : 1
  })
  assert.equal(await windowStatus(), '1 1: 1×1 at scale 1, off screen')
})

test('resizes and moves reach the page code through mocked events', async () => {
  mocks.mockIPC(() => null, { shouldMockEvents: true })
  const target = { textContent: null }
  const stop = await showSizeIn(target)
  const moves = []
  await logMoves((text) => moves.push(text))

  await event.emit('shell://resize', { width: 800, height: 600 })
  assert.equal(target.textContent, '800×600')
  await stop()
  await event.emit('shell://resize', { width: 1, height: 1 })
  assert.equal(target.textContent, '800×600')

  await event.emit('shell://move', { x: -5, y: 7 })
  assert.deepEqual(moves, ['moved to -5,7'])
})
