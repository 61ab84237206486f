{ end: true, index: __SLOT_index__ }
