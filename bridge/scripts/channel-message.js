{ message: __SLOT_message__, index: __SLOT_index__ }
