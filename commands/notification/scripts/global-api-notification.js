// The notification section of the global page API (window.__SHELL__.notification).
;(function () {
  if (!('__SHELL__' in window)) {
    return
  }
  const internals = window.__SHELL_INTERNALS__
  const { addPluginListener } = window.__SHELL__.core
  const command = (name, args = {}) => internals.invoke(`plugin:notification|${name}`, args)

  const ScheduleEvery = Object.freeze({
    Year: 'year',
    Month: 'month',
    TwoWeeks: 'twoWeeks',
    Week: 'week',
    Day: 'day',
    Hour: 'hour',
    Minute: 'minute',
    Second: 'second'
  })

  // Numeric enumerations with reverse names, as TypeScript writes them.
  function numbered(entries) {
    const out = {}
    for (const [name, value] of Object.entries(entries)) {
      out[name] = value
      out[value] = name
    }
    return Object.freeze(out)
  }
  const Importance = numbered({ None: 0, Min: 1, Low: 2, Default: 3, High: 4 })
  const Visibility = numbered({ Secret: -1, Private: 0, Public: 1 })

  // The three schedule forms; the two unused keys stay undefined, so JSON drops them.
  class Schedule {
    static at(date, repeating = false, allowWhileIdle = false) {
      return { at: { date, repeating, allowWhileIdle }, interval: undefined, every: undefined }
    }

    static interval(interval, allowWhileIdle = false) {
      return { at: undefined, interval: { interval, allowWhileIdle }, every: undefined }
    }

    static every(kind, count, allowWhileIdle = false) {
      return { at: undefined, interval: undefined, every: { interval: kind, count, allowWhileIdle } }
    }
  }

  async function isPermissionGranted() {
    // Outside the shell (the page API's stand-alone script) there may be no Notification.
    const permission = window.Notification?.permission ?? 'default'
    if (permission !== 'default') {
      return permission === 'granted'
    }
    return command('is_permission_granted')
  }

  function sendNotification(options) {
    if (typeof options === 'string') {
      new window.Notification(options)
    } else {
      new window.Notification(options.title, options)
    }
  }

  const api = Object.freeze({
    Importance,
    Schedule,
    ScheduleEvery,
    Visibility,
    active: () => command('get_active'),
    cancel: async (notifications) => {
      await command('cancel', { notifications })
    },
    cancelAll: async () => {
      await command('cancel')
    },
    channels: () => command('list_channels'),
    createChannel: async (channel) => {
      await command('create_channel', { ...channel })
    },
    isPermissionGranted,
    onAction: (callback) => addPluginListener('notification', 'actionPerformed', callback),
    onNotificationReceived: (callback) =>
      addPluginListener('notification', 'notification', callback),
    pending: () => command('get_pending'),
    registerActionTypes: async (types) => {
      await command('register_action_types', { types })
    },
    removeActive: async (notifications) => {
      await command('remove_active', { notifications })
    },
    removeAllActive: async () => {
      await command('remove_active')
    },
    removeChannel: async (id) => {
      await command('delete_channel', { id })
    },
    requestPermission: () => window.Notification.requestPermission(),
    sendNotification
  })
  Object.defineProperty(window, '__SHELL_PLUGIN_NOTIFICATION__', { value: api })
  Object.defineProperty(window.__SHELL__, 'notification', { value: api })
})()
