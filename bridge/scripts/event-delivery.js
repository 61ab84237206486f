(function () { const fn = window['__SLOT_delivery__']; fn && fn({event: '__SLOT_event__', payload: __SLOT_payload__}, [__SLOT_ids__]) })()
