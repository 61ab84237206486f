new Uint8Array(__SLOT_bytes__).buffer
