(function (items) { const internals = window.__SHELL_INTERNALS__; const rethrow = (e) => setTimeout(() => { throw e }); for (let i = 0; i < items.length; i++) { const item = items[i]; if (typeof item === 'function') { try { item() } catch (e) { rethrow(e) } } else { const value = items[++i]; try { internals.runCallback(item, value) } catch (e) { rethrow(e) } } } })([
__SLOT_items__])
