// The menu section of the global page API (window.__SHELL__.menu).
;(function (parts) {
  if (!parts) {
    return
  }
  const { Channel, Position, Resource, invoke } = parts.shared
  const { transformImage } = parts.namespaces.image

  // Menus. The objects live in the shell, held by resource id; a page names an existing one as
  // [rid, kind]. Options may carry an `action`, called with the item's id when it is chosen.
  const NativeIcon = Object.freeze(
    Object.fromEntries(
      [
        'Add', 'Advanced', 'Bluetooth', 'Bookmarks', 'Caution', 'ColorPanel', 'ColumnView',
        'Computer', 'EnterFullScreen', 'Everyone', 'ExitFullScreen', 'FlowView', 'Folder',
        'FolderBurnable', 'FolderSmart', 'FollowLinkFreestanding', 'FontPanel', 'GoLeft',
        'GoRight', 'Home', 'IChatTheater', 'IconView', 'Info', 'InvalidDataFreestanding',
        'LeftFacingTriangle', 'ListView', 'LockLocked', 'LockUnlocked', 'MenuMixedState',
        'MenuOnState', 'MobileMe', 'MultipleDocuments', 'Network', 'Path', 'PreferencesGeneral',
        'QuickLook', 'RefreshFreestanding', 'Refresh', 'Remove', 'RevealFreestanding',
        'RightFacingTriangle', 'Share', 'Slideshow', 'SmartBadge', 'StatusAvailable',
        'StatusNone', 'StatusPartiallyAvailable', 'StatusUnavailable',
        'StopProgressFreestanding', 'StopProgress', 'TrashEmpty', 'TrashFull', 'User',
        'UserAccounts', 'UserGroup', 'UserGuest'
      ].map((name) => [name, name])
    )
  )

  // Options as the shell takes them: items as references or payloads, actions as channels,
  // icons as image arguments.
  function menuPayload(options) {
    if (options === null || options === undefined) {
      return options
    }
    const { action, items, icon, item, ...rest } = options
    const payload = { ...rest }
    if (action) {
      payload.handler = new Channel(action)
    }
    if (items !== undefined) {
      payload.items = items.map(menuEntry)
    }
    if (icon !== undefined) {
      payload.icon = transformImage(icon)
    }
    if (item !== undefined) {
      payload.item =
        typeof item === 'object' && item !== null && 'About' in item && item.About
          ? { About: { ...item.About, icon: transformImage(item.About.icon) ?? undefined } }
          : item
    }
    return payload
  }

  function menuEntry(entry) {
    return entry instanceof MenuItemBase ? [entry.rid, entry.kind] : menuPayload(entry)
  }

  async function newMenuObject(kind, options) {
    return invoke('plugin:menu|new', { kind, options: menuPayload(options) })
  }

  class MenuItemBase extends Resource {
    #id
    #kind

    get id() {
      return this.#id
    }

    get kind() {
      return this.#kind
    }

    constructor(rid, id, kind) {
      super(rid)
      this.#id = id
      this.#kind = kind
    }

    call(command, args = {}) {
      return invoke(`plugin:menu|${command}`, { rid: this.rid, kind: this.kind, ...args })
    }
  }

  // Titles and the enabled state, shared by the kinds that have them.
  const titled = {
    text() {
      return this.call('text')
    },
    setText(text) {
      return this.call('set_text', { text })
    }
  }
  const switchable = {
    isEnabled() {
      return this.call('is_enabled')
    },
    setEnabled(enabled) {
      return this.call('set_enabled', { enabled })
    }
  }
  const withShortcut = {
    setAccelerator(accelerator) {
      return this.call('set_accelerator', { accelerator })
    }
  }
  const holdsItems = {
    append(items) {
      return this.call('append', { items: [items].flat().map(menuEntry) })
    },
    prepend(items) {
      return this.call('prepend', { items: [items].flat().map(menuEntry) })
    },
    insert(items, position) {
      return this.call('insert', { items: [items].flat().map(menuEntry), position })
    },
    remove(item) {
      return this.call('remove', { item: [item.rid, item.kind] })
    },
    async removeAt(position) {
      const triple = await this.call('remove_at', { position })
      return triple === null ? null : itemFromKind(triple)
    },
    async items() {
      return (await this.call('items')).map(itemFromKind)
    },
    async get(id) {
      const triple = await this.call('get', { id })
      return triple === null ? null : itemFromKind(triple)
    },
    popup(at, window) {
      const position =
        at === undefined || at === null ? null : at instanceof Position ? at : new Position(at)
      const label = typeof window === 'string' ? window : window?.label ?? null
      return this.call('popup', { at: position, window: label })
    }
  }

  class MenuItem extends MenuItemBase {
    constructor(rid, id) {
      super(rid, id, 'MenuItem')
    }

    static async new(options) {
      return new MenuItem(...(await newMenuObject('MenuItem', options)))
    }
  }
  Object.assign(MenuItem.prototype, titled, switchable, withShortcut)

  class CheckMenuItem extends MenuItemBase {
    constructor(rid, id) {
      super(rid, id, 'Check')
    }

    static async new(options) {
      return new CheckMenuItem(...(await newMenuObject('Check', options)))
    }

    isChecked() {
      return this.call('is_checked')
    }

    setChecked(checked) {
      return this.call('set_checked', { checked })
    }
  }
  Object.assign(CheckMenuItem.prototype, titled, switchable, withShortcut)

  class IconMenuItem extends MenuItemBase {
    constructor(rid, id) {
      super(rid, id, 'Icon')
    }

    static async new(options) {
      return new IconMenuItem(...(await newMenuObject('Icon', options)))
    }

    setIcon(icon) {
      return this.call('set_icon', { icon: transformImage(icon) })
    }
  }
  Object.assign(IconMenuItem.prototype, titled, switchable, withShortcut)

  class PredefinedMenuItem extends MenuItemBase {
    constructor(rid, id) {
      super(rid, id, 'Predefined')
    }

    static async new(options) {
      return new PredefinedMenuItem(...(await newMenuObject('Predefined', options)))
    }
  }
  Object.assign(PredefinedMenuItem.prototype, titled)

  class Submenu extends MenuItemBase {
    constructor(rid, id) {
      super(rid, id, 'Submenu')
    }

    static async new(options) {
      return new Submenu(...(await newMenuObject('Submenu', options)))
    }

    setAsWindowsMenuForNSApp() {
      return this.call('set_as_windows_menu_for_nsapp')
    }

    setAsHelpMenuForNSApp() {
      return this.call('set_as_help_menu_for_nsapp')
    }
  }
  Object.assign(Submenu.prototype, titled, switchable, holdsItems)

  class Menu extends MenuItemBase {
    constructor(rid, id) {
      super(rid, id, 'Menu')
    }

    static async new(options) {
      return new Menu(...(await newMenuObject('Menu', options)))
    }

    static async default() {
      return new Menu(...(await invoke('plugin:menu|create_default')))
    }

    async setAsAppMenu() {
      const previous = await this.call('set_as_app_menu')
      return previous === null ? null : new Menu(...previous)
    }

    async setAsWindowMenu(window) {
      const label = typeof window === 'string' ? window : window?.label ?? null
      const previous = await this.call('set_as_window_menu', { window: label })
      return previous === null ? null : new Menu(...previous)
    }
  }
  Object.assign(Menu.prototype, holdsItems)

  // The class for an item triple [rid, id, kind].
  function itemFromKind([rid, id, kind]) {
    const classes = {
      Menu,
      MenuItem,
      Predefined: PredefinedMenuItem,
      Submenu,
      Check: CheckMenuItem,
      Icon: IconMenuItem
    }
    return new classes[kind](rid, id)
  }

  const menu = Object.freeze({
    CheckMenuItem,
    IconMenuItem,
    Menu,
    MenuItem,
    NativeIcon,
    PredefinedMenuItem,
    Submenu,
    itemFromKind
  })

  parts.namespaces.menu = menu
})(window.__SHELL_API_PARTS__)
