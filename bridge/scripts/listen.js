(function () {
  const own = (o, n) => {
    if (!Object.prototype.hasOwnProperty.call(o, n)) {
      Object.defineProperty(o, n, { value: Object.create(null) })
    }
    return o[n]
  }
  const listeners = own(own(window, '__SLOT_registry__'), '__SLOT_event__')
  Object.defineProperty(listeners, '__SLOT_id__', { value: { target: __SLOT_target__, handlerId: __SLOT_handler__ }, configurable: true })
})()
