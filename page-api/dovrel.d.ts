// Type declarations of Dovrel's global page API, `window.__SHELL__`, for page developers.
//
// Inside the shell every page has `window.__SHELL__`. Outside it (a plain browser, a JavaScript
// test runner), load build/page-api/dovrel-page-api.js first: it creates stand-ins for the
// bridge, and `__SHELL__.mocks` answers your code's calls. See docs/PAGE-API.md.
//
// Errors: a command that fails rejects its promise with the shell's error text (a string).
// Commands the access rules refuse reject with "Command <name> not allowed by ACL"; commands the
// shell does not have reject with "Command <name> not found"; tray commands reject with
// "plugin tray not found".

declare namespace DovrelShell {
  // ---- shapes answered by the commands (physical pixels unless said otherwise) ----------------

  /** A position: integers, physical pixels from the desktop's top-left corner. */
  interface PositionJson {
    x: number
    y: number
  }

  /** A size: unsigned integers, physical pixels. */
  interface SizeJson {
    width: number
    height: number
  }

  /** A display, as `plugin:window|available_monitors` and its siblings answer it. */
  interface MonitorJson {
    name: string | null
    size: SizeJson
    position: PositionJson
    workArea: { position: PositionJson; size: SizeJson }
    scaleFactor: number
  }

  type Theme = 'light' | 'dark'

  /** One web view and the label of its window (`plugin:webview|get_all_webviews`). */
  interface WebviewReference {
    windowLabel: string
    label: string
  }

  // ---- core -----------------------------------------------------------------------------------

  type InvokeArgs = Record<string, unknown> | number[] | ArrayBuffer | Uint8Array

  interface InvokeOptions {
    headers?: Record<string, string> | Headers
  }

  /** Messages from native code, handed to `onmessage` in the order they were sent. */
  class Channel<T = unknown> {
    readonly id: number
    onmessage: (message: T) => void
    constructor(onmessage?: (message: T) => void)
    cleanupCallback(): void
    toJSON(): string
  }

  class PluginListener {
    plugin: string
    event: string
    channelId: number
    constructor(plugin: string, event: string, channelId: number)
    unregister(): Promise<void>
  }

  /** A native object held by the shell under a resource id. */
  class Resource {
    readonly rid: number
    constructor(rid: number)
    /** Removes the object from the shell (`plugin:resources|close`). */
    close(): Promise<void>
  }

  interface Core {
    Channel: typeof Channel
    PluginListener: typeof PluginListener
    Resource: typeof Resource
    SERIALIZE_TO_IPC_FN: '__SHELL_TO_IPC_KEY__'
    addPluginListener<T>(
      plugin: string,
      event: string,
      callback: (payload: T) => void
    ): Promise<PluginListener>
    checkPermissions<T>(plugin: string): Promise<T>
    convertFileSrc(filePath: string, protocol?: string): string
    /** Calls a command, e.g. invoke<string>('plugin:window|title'). */
    invoke<T>(cmd: string, args?: InvokeArgs, options?: InvokeOptions): Promise<T>
    isShell(): boolean
    requestPermissions<T>(plugin: string): Promise<T>
    transformCallback<T = unknown>(callback?: (response: T) => void, once?: boolean): number
  }

  // ---- events ---------------------------------------------------------------------------------

  /** Letters, digits, "-", "/", ":" and "_". */
  type EventName = string

  type EventTarget =
    | { kind: 'Any' }
    | { kind: 'AnyLabel'; label: string }
    | { kind: 'App' }
    | { kind: 'Window'; label: string }
    | { kind: 'Webview'; label: string }
    | { kind: 'WebviewWindow'; label: string }

  interface Event<T> {
    event: EventName
    /** The subscription's id; -1 for the local "shell://created" and "shell://error". */
    id: number
    payload: T
  }

  type EventCallback<T> = (event: Event<T>) => void
  type UnlistenFn = () => Promise<void>

  interface Options {
    /** A label (any window or web view with it) or a target record; absent: every target. */
    target?: string | EventTarget
  }

  /** The shell's own events and their payloads. */
  interface ShellEventPayloads {
    'shell://resize': SizeJson
    'shell://move': PositionJson
    'shell://close-requested': null
    'shell://destroyed': null
    'shell://focus': null
    'shell://blur': null
    'shell://scale-change': { scaleFactor: number | null; size: SizeJson }
    'shell://theme-changed': Theme
    'shell://window-created': { label: string }
    'shell://webview-created': { label: string }
    'shell://drag-enter': { paths: string[]; position: PositionJson }
    'shell://drag-over': { position: PositionJson }
    'shell://drag-drop': { paths: string[]; position: PositionJson }
    'shell://drag-leave': null
    'shell://suspended': null
    'shell://resumed': null
  }

  interface ShellEventNames {
    readonly WINDOW_RESIZED: 'shell://resize'
    readonly WINDOW_MOVED: 'shell://move'
    readonly WINDOW_CLOSE_REQUESTED: 'shell://close-requested'
    readonly WINDOW_DESTROYED: 'shell://destroyed'
    readonly WINDOW_FOCUS: 'shell://focus'
    readonly WINDOW_BLUR: 'shell://blur'
    readonly WINDOW_SCALE_FACTOR_CHANGED: 'shell://scale-change'
    readonly WINDOW_THEME_CHANGED: 'shell://theme-changed'
    readonly WINDOW_CREATED: 'shell://window-created'
    readonly WINDOW_SUSPENDED: 'shell://suspended'
    readonly WINDOW_RESUMED: 'shell://resumed'
    readonly WEBVIEW_CREATED: 'shell://webview-created'
    readonly DRAG_ENTER: 'shell://drag-enter'
    readonly DRAG_OVER: 'shell://drag-over'
    readonly DRAG_DROP: 'shell://drag-drop'
    readonly DRAG_LEAVE: 'shell://drag-leave'
  }

  /** The payload type of an event name: the shell's own, or what the emitter chose. */
  type PayloadOf<E extends string, Fallback> = E extends keyof ShellEventPayloads
    ? ShellEventPayloads[E]
    : Fallback

  interface EventApi {
    ShellEvent: ShellEventNames
    emit(event: EventName, payload?: unknown): Promise<void>
    emitTo(target: string | EventTarget, event: EventName, payload?: unknown): Promise<void>
    listen<T = unknown, E extends EventName = EventName>(
      event: E,
      handler: EventCallback<PayloadOf<E, T>>,
      options?: Options
    ): Promise<UnlistenFn>
    once<T = unknown, E extends EventName = EventName>(
      event: E,
      handler: EventCallback<PayloadOf<E, T>>,
      options?: Options
    ): Promise<UnlistenFn>
  }

  // ---- dpi ------------------------------------------------------------------------------------

  class LogicalSize {
    readonly type: 'Logical'
    width: number
    height: number
    constructor(width: number, height: number)
    constructor(size: SizeJson)
    toLogical(): LogicalSize
    toPhysical(scaleFactor: number): PhysicalSize
    toJSON(): SizeJson
  }

  class PhysicalSize {
    readonly type: 'Physical'
    width: number
    height: number
    constructor(width: number, height: number)
    constructor(size: SizeJson)
    toLogical(scaleFactor: number): LogicalSize
    toPhysical(): PhysicalSize
    toJSON(): SizeJson
  }

  class LogicalPosition {
    readonly type: 'Logical'
    x: number
    y: number
    constructor(x: number, y: number)
    constructor(position: PositionJson)
    toLogical(): LogicalPosition
    toPhysical(scaleFactor: number): PhysicalPosition
    toJSON(): PositionJson
  }

  class PhysicalPosition {
    readonly type: 'Physical'
    x: number
    y: number
    constructor(x: number, y: number)
    constructor(position: PositionJson)
    toLogical(scaleFactor: number): LogicalPosition
    toPhysical(): PhysicalPosition
    toJSON(): PositionJson
  }

  /** Either kind of size; sent as {"Logical": {...}} or {"Physical": {...}}. */
  class Size {
    size: LogicalSize | PhysicalSize
    constructor(size: LogicalSize | PhysicalSize)
    toLogical(scaleFactor: number): LogicalSize
    toPhysical(scaleFactor: number): PhysicalSize
    toJSON(): { Logical: SizeJson } | { Physical: SizeJson }
  }

  class Position {
    position: LogicalPosition | PhysicalPosition
    constructor(position: LogicalPosition | PhysicalPosition)
    toLogical(scaleFactor: number): LogicalPosition
    toPhysical(scaleFactor: number): PhysicalPosition
    toJSON(): { Logical: PositionJson } | { Physical: PositionJson }
  }

  interface Dpi {
    LogicalPosition: typeof LogicalPosition
    LogicalSize: typeof LogicalSize
    PhysicalPosition: typeof PhysicalPosition
    PhysicalSize: typeof PhysicalSize
    Position: typeof Position
    Size: typeof Size
  }

  // ---- image ----------------------------------------------------------------------------------

  /** RGBA pixels (four bytes per pixel, rows from the top) held by the shell. */
  class Image extends Resource {
    /**
     * Fails unless `rgba` holds exactly width × height × 4 bytes. A Uint8Array or ArrayBuffer
     * travels as bytes: up to 8 388 608 pixels (2896 × 2896). An array of numbers travels as
     * JSON text and reaches about 2.3 million pixels.
     */
    static new(rgba: number[] | Uint8Array | ArrayBuffer, width: number, height: number): Promise<Image>
    /** Always rejects: the shell decodes no image files. */
    static fromBytes(bytes: number[] | Uint8Array | ArrayBuffer): Promise<Image>
    /** Always rejects: the shell decodes no image files. */
    static fromPath(path: string): Promise<Image>
    rgba(): Promise<Uint8Array>
    size(): Promise<SizeJson>
  }

  type ImageArgument =
    | Image
    | number
    | string
    | number[]
    | Uint8Array
    | ArrayBuffer
    | { rgba: number[] | Uint8Array | ArrayBuffer; width: number; height: number }

  interface ImageApi {
    Image: typeof Image
    /** The form an image takes as a command argument. */
    transformImage<T>(image: ImageArgument | null | undefined): T | null
  }

  // ---- app ------------------------------------------------------------------------------------

  interface BundleTypes {
    readonly Nsis: 'nsis'
    readonly Msi: 'msi'
    readonly Deb: 'deb'
    readonly Rpm: 'rpm'
    readonly AppImage: 'appimage'
    readonly App: 'app'
  }

  type BundleType = BundleTypes[keyof BundleTypes]

  interface App {
    BundleType: BundleTypes
    /** Always rejects: the access rules do not grant `plugin:app|default_window_icon`. */
    defaultWindowIcon(): Promise<Image>
    /** Refused by the access rules: the page cannot end the program. */
    exit(code?: number): Promise<void>
    /** Refused by the access rules. */
    fetchDataStoreIdentifiers(): Promise<number[][]>
    /** "deb" in the Debian package, "app" otherwise. */
    getBundleType(): Promise<BundleType>
    /** "com.dovrel.desktop". */
    getIdentifier(): Promise<string>
    /** "Dovrel". */
    getName(): Promise<string>
    getShellVersion(): Promise<string>
    /** "0.1.0". */
    getVersion(): Promise<string>
    /** Refused by the access rules. */
    hide(): Promise<void>
    /** Rejects: the shell has no back button listener. */
    onBackButtonPress(handler: (payload: { canGoBack: boolean }) => void): Promise<PluginListener>
    /** Refused by the access rules. */
    removeDataStore(uuid: number[]): Promise<void>
    /** Refused by the access rules. */
    setDockVisibility(visible: boolean): Promise<void>
    /** Refused by the access rules. */
    setTheme(theme?: Theme | null): Promise<void>
    /** Refused by the access rules. */
    show(): Promise<void>
    supportsMultipleWindows(): Promise<boolean>
  }

  // ---- path -----------------------------------------------------------------------------------

  interface BaseDirectories {
    readonly Audio: 1
    readonly Cache: 2
    readonly Config: 3
    readonly Data: 4
    readonly LocalData: 5
    readonly Document: 6
    readonly Download: 7
    readonly Picture: 8
    readonly Public: 9
    readonly Video: 10
    readonly Resource: 11
    readonly Temp: 12
    readonly AppConfig: 13
    readonly AppData: 14
    readonly AppLocalData: 15
    readonly AppCache: 16
    readonly AppLog: 17
    readonly Desktop: 18
    readonly Executable: 19
    readonly Font: 20
    readonly Home: 21
    readonly Runtime: 22
    readonly Template: 23
  }

  type BaseDirectory = BaseDirectories[keyof BaseDirectories]

  interface PathApi {
    BaseDirectory: BaseDirectories
    appCacheDir(): Promise<string>
    appConfigDir(): Promise<string>
    appDataDir(): Promise<string>
    appLocalDataDir(): Promise<string>
    appLogDir(): Promise<string>
    audioDir(): Promise<string>
    basename(path: string, ext?: string): Promise<string>
    cacheDir(): Promise<string>
    configDir(): Promise<string>
    dataDir(): Promise<string>
    /** The path-list separator, read without a call to the shell. */
    delimiter(): string
    desktopDir(): Promise<string>
    dirname(path: string): Promise<string>
    documentDir(): Promise<string>
    downloadDir(): Promise<string>
    executableDir(): Promise<string>
    extname(path: string): Promise<string>
    fontDir(): Promise<string>
    homeDir(): Promise<string>
    isAbsolute(path: string): Promise<boolean>
    join(...paths: string[]): Promise<string>
    localDataDir(): Promise<string>
    normalize(path: string): Promise<string>
    pictureDir(): Promise<string>
    publicDir(): Promise<string>
    resolve(...paths: string[]): Promise<string>
    resolveResource(resourcePath: string): Promise<string>
    resourceDir(): Promise<string>
    runtimeDir(): Promise<string>
    /** The path separator, read without a call to the shell. */
    sep(): string
    tempDir(): Promise<string>
    templateDir(): Promise<string>
    videoDir(): Promise<string>
  }

  // ---- menus ----------------------------------------------------------------------------------

  type MenuKind = 'Menu' | 'MenuItem' | 'Predefined' | 'Submenu' | 'Check' | 'Icon'
  /** What `items`, `get` and `removeAt` answer: [rid, id, kind]. */
  type MenuItemTriple = [number, string, MenuKind]
  /** A theme picture by name, or an image (its id, or RGBA pixels). */
  type MenuIcon = NativeIconName | ImageArgument
  type NativeIconName = keyof MenuApi['NativeIcon']
  type PredefinedItemName =
    | 'Separator' | 'Copy' | 'Cut' | 'Paste' | 'SelectAll' | 'Undo' | 'Redo' | 'Minimize'
    | 'Maximize' | 'Fullscreen' | 'Hide' | 'HideOthers' | 'ShowAll' | 'CloseWindow' | 'Quit'
    | 'Services' | 'BringAllToFront'

  interface AboutMetadata {
    name?: string
    version?: string
    shortVersion?: string
    authors?: string[]
    comments?: string
    copyright?: string
    license?: string
    website?: string
    websiteLabel?: string
    credits?: string
    icon?: ImageArgument
  }

  interface MenuItemOptions {
    id?: string
    text: string
    enabled?: boolean
    /** "CmdOrCtrl+Shift+S"; an unknown key rejects with `menu error: Couldn't recognize …`. */
    accelerator?: string
    /** Called with the item's id when the user chooses it. */
    action?: (id: string) => void
  }
  interface CheckMenuItemOptions extends MenuItemOptions {
    checked: boolean
  }
  interface IconMenuItemOptions extends MenuItemOptions {
    icon?: MenuIcon | null
  }
  interface PredefinedMenuItemOptions {
    item: PredefinedItemName | { About: AboutMetadata | null }
    /** Replaces the standard title. */
    text?: string
  }
  /** An entry of an items list: an object made before, or the options of a new one. */
  type MenuEntry =
    | MenuItem | CheckMenuItem | IconMenuItem | PredefinedMenuItem | Submenu
    | MenuItemOptions | CheckMenuItemOptions | IconMenuItemOptions | PredefinedMenuItemOptions
    | SubmenuOptions
  interface SubmenuOptions {
    id?: string
    text: string
    enabled?: boolean
    items?: MenuEntry[]
  }
  interface MenuOptions {
    id?: string
    items?: MenuEntry[]
  }

  abstract class MenuItemBase extends Resource {
    readonly id: string
    readonly kind: MenuKind
  }
  /**
   * A menu or submenu holds at most 4096 items ("menu error: a menu or submenu holds at most
   * 4096 items"), menus nest at most 64 levels deep ("menu error: menus nest at most 64 levels
   * deep"), and at most 65536 menu objects exist at once. Inserting rejects, changing nothing,
   * past any of them. Every text, id, accelerator and About field holds at most 4096 bytes
   * ("menu error: a menu text, id, accelerator or About field holds at most 4096 bytes").
   */
  interface HoldsItems {
    append(items: MenuEntry | MenuEntry[]): Promise<void>
    prepend(items: MenuEntry | MenuEntry[]): Promise<void>
    insert(items: MenuEntry | MenuEntry[], position: number): Promise<void>
    /** Rejects with `menu error: This menu item is not a child of this …` when it is not. */
    remove(item: MenuItemBase): Promise<void>
    /** null when there is no item at that index. */
    removeAt(position: number): Promise<MenuItemBase | null>
    items(): Promise<MenuItemBase[]>
    /** The first item with that id, depth first; null when none has it. */
    get(id: string): Promise<MenuItemBase | null>
    /** At a position in the window's web view, or at the pointer; in the calling window. */
    popup(at?: LogicalPosition | PhysicalPosition | Position | null,
          window?: Window | string | null): Promise<void>
  }
  interface Titled {
    text(): Promise<string>
    setText(text: string): Promise<void>
  }
  interface Switchable {
    isEnabled(): Promise<boolean>
    setEnabled(enabled: boolean): Promise<void>
  }
  interface WithShortcut {
    setAccelerator(accelerator: string | null): Promise<void>
  }

  interface MenuItem extends Titled, Switchable, WithShortcut {}
  class MenuItem extends MenuItemBase {
    constructor(rid: number, id: string)
    static new(options: MenuItemOptions): Promise<MenuItem>
  }
  interface CheckMenuItem extends Titled, Switchable, WithShortcut {}
  class CheckMenuItem extends MenuItemBase {
    constructor(rid: number, id: string)
    static new(options: CheckMenuItemOptions): Promise<CheckMenuItem>
    isChecked(): Promise<boolean>
    setChecked(checked: boolean): Promise<void>
  }
  interface IconMenuItem extends Titled, Switchable, WithShortcut {}
  class IconMenuItem extends MenuItemBase {
    constructor(rid: number, id: string)
    static new(options: IconMenuItemOptions): Promise<IconMenuItem>
    setIcon(icon: MenuIcon | null): Promise<void>
  }
  interface PredefinedMenuItem extends Titled {}
  class PredefinedMenuItem extends MenuItemBase {
    constructor(rid: number, id: string)
    static new(options: PredefinedMenuItemOptions): Promise<PredefinedMenuItem>
  }
  interface Submenu extends Titled, Switchable, HoldsItems {}
  class Submenu extends MenuItemBase {
    constructor(rid: number, id: string)
    static new(options: SubmenuOptions): Promise<Submenu>
    /** macOS's Window menu; nothing on Linux. */
    setAsWindowsMenuForNSApp(): Promise<void>
    /** macOS's Help menu; nothing on Linux. */
    setAsHelpMenuForNSApp(): Promise<void>
  }
  interface Menu extends HoldsItems {}
  class Menu extends MenuItemBase {
    constructor(rid: number, id: string)
    static new(options?: MenuOptions): Promise<Menu>
    /** A new copy of the application's default menu. */
    static default(): Promise<Menu>
    /** Installs this menu; answers the one it replaced (null when there was none). */
    setAsAppMenu(): Promise<Menu | null>
    /** This window's own menu bar; answers the window's previous own menu, or null. */
    setAsWindowMenu(window?: Window | string | null): Promise<Menu | null>
  }

  interface MenuApi {
    CheckMenuItem: typeof CheckMenuItem
    IconMenuItem: typeof IconMenuItem
    Menu: typeof Menu
    MenuItem: typeof MenuItem
    NativeIcon: { readonly [name in
      | 'Add' | 'Advanced' | 'Bluetooth' | 'Bookmarks' | 'Caution' | 'ColorPanel' | 'ColumnView'
      | 'Computer' | 'EnterFullScreen' | 'Everyone' | 'ExitFullScreen' | 'FlowView' | 'Folder'
      | 'FolderBurnable' | 'FolderSmart' | 'FollowLinkFreestanding' | 'FontPanel' | 'GoLeft'
      | 'GoRight' | 'Home' | 'IChatTheater' | 'IconView' | 'Info' | 'InvalidDataFreestanding'
      | 'LeftFacingTriangle' | 'ListView' | 'LockLocked' | 'LockUnlocked' | 'MenuMixedState'
      | 'MenuOnState' | 'MobileMe' | 'MultipleDocuments' | 'Network' | 'Path'
      | 'PreferencesGeneral' | 'QuickLook' | 'RefreshFreestanding' | 'Refresh' | 'Remove'
      | 'RevealFreestanding' | 'RightFacingTriangle' | 'Share' | 'Slideshow' | 'SmartBadge'
      | 'StatusAvailable' | 'StatusNone' | 'StatusPartiallyAvailable' | 'StatusUnavailable'
      | 'StopProgressFreestanding' | 'StopProgress' | 'TrashEmpty' | 'TrashFull' | 'User'
      | 'UserAccounts' | 'UserGroup' | 'UserGuest']: name }
    PredefinedMenuItem: typeof PredefinedMenuItem
    Submenu: typeof Submenu
    itemFromKind(triple: MenuItemTriple): MenuItemBase
  }

  // ---- tray (the shell has none: every call rejects with "plugin tray not found") -------------

  interface TrayIconOptions {
    id?: string
    icon?: ImageArgument
    menu?: { rid: number; kind: string }
    tooltip?: string
    title?: string
    tempDirPath?: string
    iconAsTemplate?: boolean
    showMenuOnLeftClick?: boolean
    action?: (event: unknown) => void
  }

  class TrayIcon extends Resource {
    id: string
    constructor(rid: number, id: string)
    static new(options?: TrayIconOptions): Promise<TrayIcon>
    static getById(id: string): Promise<TrayIcon | null>
    static removeById(id: string): Promise<void>
    setIcon(icon: ImageArgument | null): Promise<void>
    setMenu(menu: { rid: number; kind: string } | null): Promise<void>
    setTooltip(tooltip: string | null): Promise<void>
    setTitle(title: string | null): Promise<void>
    setVisible(visible: boolean): Promise<void>
    setTempDirPath(path: string | null): Promise<void>
    setIconAsTemplate(asTemplate: boolean): Promise<void>
    setShowMenuOnLeftClick(onLeft: boolean): Promise<void>
  }

  interface Tray {
    TrayIcon: typeof TrayIcon
  }

  // ---- windows and web views ------------------------------------------------------------------

  interface Monitor {
    name: string | null
    scaleFactor: number
    position: PhysicalPosition
    size: PhysicalSize
    workArea: { position: PhysicalPosition; size: PhysicalSize }
  }

  type DragDropEvent =
    | { type: 'enter'; paths: string[]; position: PhysicalPosition }
    | { type: 'over'; position: PhysicalPosition }
    | { type: 'drop'; paths: string[]; position: PhysicalPosition }
    | { type: 'leave' }

  /** The local events of a window or web view object, never sent over the bridge. */
  type LocalEventName = 'shell://created' | 'shell://error'

  /** Subscriptions aimed at one window or web view. */
  abstract class EventSource {
    label: string
    listen<T = unknown, E extends EventName = EventName>(
      event: E,
      handler: EventCallback<PayloadOf<E, T>>
    ): Promise<UnlistenFn>
    once<T = unknown, E extends EventName = EventName>(
      event: E,
      handler: EventCallback<PayloadOf<E, T>>
    ): Promise<UnlistenFn>
    emit(event: EventName, payload?: unknown): Promise<void>
    emitTo(target: string | EventTarget, event: EventName, payload?: unknown): Promise<void>
    onDragDropEvent(handler: EventCallback<DragDropEvent>): Promise<UnlistenFn>
  }

  class CloseRequestedEvent {
    event: EventName
    id: number
    constructor(event: Event<null>)
    preventDefault(): void
    isPreventDefault(): boolean
  }

  interface WindowOptions {
    /** Do not create the window: the object names one that exists. */
    skip?: boolean
    [setting: string]: unknown
  }

  class Window extends EventSource {
    /**
     * Names a window. Without `skip` it also asks the shell to create one, which the access
     * rules refuse: the object then emits "shell://error" to its own handlers.
     */
    constructor(label: string, options?: WindowOptions)
    static getByLabel(label: string): Promise<Window | null>
    static getCurrent(): Window
    static getAll(): Promise<Window[]>
    /**
     * Physical pixels per logical pixel. In a Wayland session it is the output's scale, known
     * once the window is shown on that output; `onScaleChanged` reports a change.
     */
    scaleFactor(): Promise<number>
    /**
     * The content area's top-left on the screen. In a Wayland session the compositor places
     * windows and tells no program where: both positions are then `{x: 0, y: 0}`.
     */
    innerPosition(): Promise<PhysicalPosition>
    /** The frame's top-left on the screen; `{x: 0, y: 0}` in a Wayland session. */
    outerPosition(): Promise<PhysicalPosition>
    innerSize(): Promise<PhysicalSize>
    outerSize(): Promise<PhysicalSize>
    isFullscreen(): Promise<boolean>
    isMinimized(): Promise<boolean>
    isMaximized(): Promise<boolean>
    isFocused(): Promise<boolean>
    isDecorated(): Promise<boolean>
    isResizable(): Promise<boolean>
    isMaximizable(): Promise<boolean>
    isMinimizable(): Promise<boolean>
    isClosable(): Promise<boolean>
    isVisible(): Promise<boolean>
    isEnabled(): Promise<boolean>
    isAlwaysOnTop(): Promise<boolean>
    title(): Promise<string>
    theme(): Promise<Theme>
    /** Maximizes the window, or restores it when it is maximized. */
    toggleMaximize(): Promise<void>
    /** Refused by the access rules: a page cannot close or destroy a window. */
    destroy(): Promise<void>
    onResized(handler: EventCallback<PhysicalSize>): Promise<UnlistenFn>
    /** Never called in a Wayland session: positions on the screen are the compositor's. */
    onMoved(handler: EventCallback<PhysicalPosition>): Promise<UnlistenFn>
    /** true when the window gains focus, false when it loses it. */
    onFocusChanged(handler: EventCallback<boolean>): Promise<UnlistenFn>
    onScaleChanged(
      handler: EventCallback<ShellEventPayloads['shell://scale-change']>
    ): Promise<UnlistenFn>
    onThemeChanged(handler: EventCallback<Theme>): Promise<UnlistenFn>
    /**
     * While subscribed, the user's request to close the window leaves it open and calls the
     * handler. Unless the handler calls `preventDefault`, the window is then destroyed — which
     * the access rules refuse to pages, so in Dovrel the window stays open either way until the
     * subscription is removed.
     */
    onCloseRequested(
      handler: (event: CloseRequestedEvent) => void | Promise<void>
    ): Promise<UnlistenFn>
  }

  class Webview extends EventSource {
    window: Window
    /** Without `skip` it asks the shell to create a web view, which the access rules refuse. */
    constructor(window: Window, label: string, options?: WindowOptions)
    static getByLabel(label: string): Promise<Webview | null>
    static getCurrent(): Webview
    static getAll(): Promise<Webview[]>
    /** The web view's position within its window. */
    position(): Promise<PhysicalPosition>
    size(): Promise<PhysicalSize>
  }

  class WebviewWindow extends Window {
    constructor(label: string, options?: WindowOptions)
    static getByLabel(label: string): Promise<WebviewWindow | null>
    static getCurrent(): WebviewWindow
    static getAll(): Promise<WebviewWindow[]>
    position(): Promise<PhysicalPosition>
    size(): Promise<PhysicalSize>
  }

  interface UserAttentionTypes {
    readonly Critical: 1
    readonly Informational: 2
  }

  interface ProgressBarStatuses {
    readonly None: 'none'
    readonly Normal: 'normal'
    readonly Indeterminate: 'indeterminate'
    readonly Paused: 'paused'
    readonly Error: 'error'
  }

  interface EffectStates {
    readonly FollowsWindowActiveState: 'followsWindowActiveState'
    readonly Active: 'active'
    readonly Inactive: 'inactive'
  }

  interface WindowApi {
    CloseRequestedEvent: typeof CloseRequestedEvent
    /** Names of window effects (vibrancy, blur); no granted command applies them. */
    Effect: Readonly<Record<string, string>>
    EffectState: EffectStates
    LogicalPosition: typeof LogicalPosition
    LogicalSize: typeof LogicalSize
    PhysicalPosition: typeof PhysicalPosition
    PhysicalSize: typeof PhysicalSize
    ProgressBarStatus: ProgressBarStatuses
    UserAttentionType: UserAttentionTypes
    Window: typeof Window
    availableMonitors(): Promise<Monitor[]>
    /**
     * The display showing the window (in a Wayland session, the output the compositor shows it
     * on); null when the window lies on no display.
     */
    currentMonitor(): Promise<Monitor | null>
    /**
     * The pointer on the screen. Rejects with "runtime error: failed to get cursor position" in
     * a Wayland session (no program is told where the pointer is) and without a pointer.
     */
    cursorPosition(): Promise<PhysicalPosition>
    getAllWindows(): Promise<Window[]>
    getCurrentWindow(): Window
    /**
     * The display holding the point (physical pixels), or null. In a Wayland session the points
     * are the compositor's layout of its outputs, which it tells every program.
     */
    monitorFromPoint(x: number, y: number): Promise<Monitor | null>
    primaryMonitor(): Promise<Monitor | null>
  }

  interface WebviewApi {
    Webview: typeof Webview
    getAllWebviews(): Promise<Webview[]>
    getCurrentWebview(): Webview
  }

  interface WebviewWindowApi {
    WebviewWindow: typeof WebviewWindow
    getAllWebviewWindows(): Promise<WebviewWindow[]>
    getCurrentWebviewWindow(): WebviewWindow
  }

  // ---- mocks ----------------------------------------------------------------------------------

  type MockHandler = (cmd: string, args: Record<string, any>, options?: InvokeOptions) => unknown

  /**
   * Test aids for page code run outside the shell, with dovrel-page-api.js loaded. Inside the
   * shell the bridge is read-only and every one of them throws an Error.
   */
  interface Mocks {
    /**
     * Answers every `invoke` with `handler` (its value or promise settles the call). With
     * `shouldMockEvents`, the event commands are answered by the mock itself: `emit` and
     * `emitTo` reach every handler listening to that name, whatever the target.
     */
    mockIPC(handler: MockHandler, options?: { shouldMockEvents?: boolean }): void
    /** Makes `current` the label of the page's own window and web view. */
    mockWindows(current: string, ...additionalWindows: string[]): void
    /** File URLs as the shell on that operating system forms them. */
    mockConvertFileSrc(osName: string): void
    /** Removes every mock: calls reject again until the next `mockIPC`. */
    clearMocks(): void
  }

  // ---- notification ---------------------------------------------------------------------------

  interface ScheduleEveryKinds {
    readonly Year: 'year'
    readonly Month: 'month'
    readonly TwoWeeks: 'twoWeeks'
    readonly Week: 'week'
    readonly Day: 'day'
    readonly Hour: 'hour'
    readonly Minute: 'minute'
    readonly Second: 'second'
  }

  type ScheduleEvery = ScheduleEveryKinds[keyof ScheduleEveryKinds]

  interface ScheduleInterval {
    year?: number
    month?: number
    day?: number
    weekday?: number
    hour?: number
    minute?: number
    second?: number
  }

  /** When to show a notification. The shell checks it and shows the notification at once. */
  interface ScheduleValue {
    at?: { date: string; repeating: boolean; allowWhileIdle: boolean }
    interval?: { interval: ScheduleInterval; allowWhileIdle: boolean }
    every?: { interval: ScheduleEvery; count: number; allowWhileIdle: boolean }
  }

  class Schedule {
    /** `date`: an ISO 8601 date-time with a UTC offset, such as 2026-01-31T09:30:00+01:00. */
    static at(date: string, repeating?: boolean, allowWhileIdle?: boolean): ScheduleValue
    static interval(interval: ScheduleInterval, allowWhileIdle?: boolean): ScheduleValue
    static every(kind: ScheduleEvery, count: number, allowWhileIdle?: boolean): ScheduleValue
  }

  /** What `notify` takes. Only `title`, `body`, `sound` and `actionTypeId` change what is shown. */
  interface NotificationOptions {
    /** A signed 32-bit integer; drawn at random when absent. */
    id?: number
    channelId?: string | null
    /** "Dovrel" when absent. Longer than 1024 bytes is cut. */
    title?: string | null
    /** Plain text; longer than 16 KiB is cut. */
    body?: string | null
    schedule?: ScheduleValue | null
    largeBody?: string | null
    summary?: string | null
    /** The buttons of this registered action type, when an `onAction` listener is registered. */
    actionTypeId?: string | null
    group?: string | null
    groupSummary?: boolean
    /** A sound-theme name such as "message-new-instant". */
    sound?: string | null
    inboxLines?: string[]
    /** Not shown: the shell shows its own icon. */
    icon?: string | null
    largeIcon?: string | null
    iconColor?: string | null
    /** `url` must be an absolute URL; the shell never opens it. */
    attachments?: { id: string; url: string }[]
    extra?: Record<string, unknown>
    ongoing?: boolean
    autoCancel?: boolean
    silent?: boolean
  }

  interface Action {
    id: string
    title: string
    requiresAuthentication?: boolean
    foreground?: boolean
    destructive?: boolean
    input?: boolean
    inputButtonTitle?: string
    inputPlaceholder?: string
  }

  interface ActionType {
    id: string
    actions?: Action[]
    hiddenPreviewsBodyPlaceholder?: string
    customDismissAction?: boolean
    allowInCarPlay?: boolean
    hiddenPreviewsShowTitle?: boolean
    hiddenPreviewsShowSubtitle?: boolean
  }

  /** What an `onAction` listener receives when the user clicks a notification. */
  interface ActionPerformed {
    /** "tap" for a click on the body, otherwise the id of the button's action. */
    actionId: string
    inputValue: null
    /** The options the notification was sent with, every key present. */
    notification: Required<{ [K in keyof NotificationOptions]: NotificationOptions[K] | null }> | null
  }

  interface NotificationApi {
    Importance: Readonly<Record<string | number, string | number>> & {
      readonly None: 0
      readonly Min: 1
      readonly Low: 2
      readonly Default: 3
      readonly High: 4
    }
    Visibility: Readonly<Record<string | number, string | number>> & {
      readonly Secret: -1
      readonly Private: 0
      readonly Public: 1
    }
    Schedule: typeof Schedule
    ScheduleEvery: ScheduleEveryKinds
    /** Shows a notification with this title, or these options, through window.Notification. */
    sendNotification(options: string | NotificationOptions): void
    /** "granted" in Dovrel. */
    requestPermission(): Promise<NotificationPermission>
    /** true in Dovrel. */
    isPermissionGranted(): Promise<boolean>
    registerActionTypes(types: ActionType[]): Promise<void>
    removeActive(notifications: ({ id: number } | [number])[]): Promise<void>
    removeAllActive(): Promise<void>
    /** Clicks on notifications with buttons; with none registered notifications get no buttons. */
    onAction(callback: (payload: ActionPerformed) => void): Promise<PluginListener>
    /** Never called in Dovrel. */
    onNotificationReceived(callback: (payload: unknown) => void): Promise<PluginListener>
    /** Rejects: "Command get_pending not found". */
    pending(): Promise<never>
    /** Rejects: "Command get_active not found". */
    active(): Promise<never>
    /** Rejects: "Command cancel not found". */
    cancel(notifications: number[]): Promise<never>
    /** Rejects: "Command cancel not found". */
    cancelAll(): Promise<never>
    /** Rejects: "Command list_channels not found". */
    channels(): Promise<never>
    /** Rejects: "Command create_channel not found". */
    createChannel(channel: Record<string, unknown>): Promise<never>
    /** Rejects: "Command delete_channel not found". */
    removeChannel(id: string): Promise<never>
  }

  // ---- the whole API --------------------------------------------------------------------------

  interface Api {
    readonly app: App
    readonly core: Core
    readonly dpi: Dpi
    readonly event: EventApi
    readonly image: ImageApi
    readonly menu: MenuApi
    readonly mocks: Mocks
    readonly path: PathApi
    readonly tray: Tray
    readonly webview: WebviewApi
    readonly webviewWindow: WebviewWindowApi
    readonly window: WindowApi
    /** Not enumerable. */
    readonly notification: NotificationApi
  }
}

// The global page API; every namespace is a frozen object.
declare var __SHELL__: DovrelShell.Api
/** true inside the shell. */
declare var isShell: boolean | undefined
