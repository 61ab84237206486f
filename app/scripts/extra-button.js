(() => {
  const x = __RAW_x__, y = __RAW_y__;
  // A mouse button the web view does not pass on (back, forward), pressed or released over the
  // page: the same mouse event the page would get for any other button, at the pointer.
  const target = document.elementFromPoint(x, y) ?? document.documentElement
  if (!target) return
  target.dispatchEvent(
    new MouseEvent(__RAW_type__, {
      bubbles: true,
      cancelable: true,
      composed: true,
      view: window,
      button: __RAW_button__,
      buttons: __RAW_buttons__,
      detail: __RAW_detail__,
      clientX: x,
      clientY: y,
      screenX: window.screenX + x,
      screenY: window.screenY + y,
      ctrlKey: __RAW_ctrl__,
      metaKey: __RAW_meta__,
      shiftKey: __RAW_shift__,
      altKey: __RAW_alt__
    })
  )
})()
