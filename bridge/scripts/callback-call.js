window.__SHELL_INTERNALS__.runCallback(__SLOT_id__, __SLOT_value__)
