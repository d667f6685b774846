// The page runtime's API (window.quorin) and the frame of window.backend, for pages written in
// TypeScript. A global declarations file: list it with the page's sources. The backend's own
// functions are added to quorin.Backend by the file that quorin_typescript writes from the bound
// C++ signatures; without that file window.backend is an empty object type.

declare namespace quorin {
  /** Log lines written by the backend's logger, at the level named. */
  interface Log {
    Debug(message: string): void;
    Info(message: string): void;
    Warning(message: string): void;
    Error(message: string): void;
    /** Ends the application (exit status 1) after writing the line. */
    Fatal(message: string): void;
  }

  /** Opens with the desktop's default application. */
  interface Browser {
    OpenURL(url: string): Promise<void>;
    OpenFile(path: string): Promise<void>;
  }

  /** The desktop's clipboard, as text. Rejects in the bridge build, which has no window. */
  interface Clipboard {
    SetText(text: string): Promise<void>;
    /** "" when the clipboard is empty; rejects when it holds something else than text. */
    Text(): Promise<string>;
  }

  interface NotificationAction {
    /** Comes back in the event "quorin:notification:action" (id, actionID). */
    id: string;
    label: string;
  }

  interface Notification {
    title: string;
    body?: string;
    /** A theme's icon name or a file's absolute path. */
    icon?: string;
    actions?: NotificationAction[];
    /** Milliseconds; -1 (the default): the service decides, 0: until dismissed. */
    timeout?: number;
  }

  /**
   * Desktop notifications. The user's choice arrives as the event "quorin:notification:action"
   * with the id and the action's id ("default": the notification itself was clicked), and its
   * closing as "quorin:notification:closed" with the id and the reason (1 expired, 2 dismissed,
   * 3 closed by a call, 4 other).
   */
  interface Notifications {
    /** Resolves with the notification's id; rejects when the desktop has no notification service. */
    Send(title: string, body?: string): Promise<number>;
    Send(notification: Notification): Promise<number>;
    Close(id: number): Promise<void>;
  }

  interface TrayMenuItem {
    /** Comes back in the event "quorin:tray:menu"; missing: the label. */
    id?: string;
    /** An underscore before a letter marks its access key. */
    label?: string;
    enabled?: boolean;
    separator?: boolean;
    /** A submenu. */
    items?: TrayMenuItem[];
  }

  interface TrayIcon {
    /** A theme's icon name or a file's absolute path. */
    icon: string;
    tooltip?: string;
    title?: string;
    menu?: TrayMenuItem[];
  }

  /**
   * The icon in the desktop's tray. A chosen menu item arrives as the event "quorin:tray:menu"
   * with its id, a click on the icon as "quorin:tray:activate" with x and y.
   */
  interface Tray {
    /** Shows the icon or changes it; rejects when the desktop has no tray host. */
    Show(icon: TrayIcon): Promise<void>;
    SetIcon(icon: string): Promise<void>;
    SetTooltip(tooltip: string): Promise<void>;
    SetMenu(menu: TrayMenuItem[]): Promise<void>;
    Hide(): Promise<void>;
  }

  /**
   * The data of each event the backend declares (quorin::binding::Event), as a tuple; filled by
   * the typed declarations. Names listed here are typed in Events, others take any data.
   */
  interface EventPayloads {}

  /** The value of each store the backend declares (quorin::binding::Store). */
  interface StoreValues {}

  /** `N` unless it is one of `Declared`'s names, which then must take their declared types. */
  type Undeclared<N extends string, Declared> = N extends keyof Declared ? never : N;

  /**
   * Named events, both ways. Page listeners hear every event, also those the page emitted itself,
   * once the backend's event hub passes them back.
   */
  interface Events {
    On<N extends keyof EventPayloads & string>(name: N, callback: (...data: EventPayloads[N]) => void): void;
    On<N extends string>(name: Undeclared<N, EventPayloads>, callback: (...data: any[]) => void): void;
    /** At most `count` deliveries; a missing or zero count means no limit. */
    OnMultiple<N extends keyof EventPayloads & string>(
      name: N, callback: (...data: EventPayloads[N]) => void, count?: number): void;
    OnMultiple<N extends string>(
      name: Undeclared<N, EventPayloads>, callback: (...data: any[]) => void, count?: number): void;
    Emit<N extends keyof EventPayloads & string>(name: N, ...data: EventPayloads[N]): void;
    Emit<N extends string>(name: Undeclared<N, EventPayloads>, ...data: any[]): void;
    /** Emits `name` every `interval` milliseconds until Acknowledge(name), which calls `callback`. */
    Heartbeat(name: string, interval: number, callback: () => void): void;
    Acknowledge(name: string): void;
  }

  /**
   * One entry of the window's menu bar: an item (with `id`), a check item, a separator, or, with
   * `items`, a submenu. The bar's own entries are submenus.
   */
  interface MenuItem {
    /** What the event "quorin:menu" carries; unique in the menu. */
    id?: string;
    label?: string;
    /** "Ctrl+S", "Ctrl+Shift+N", "Alt+F4", "F5": Ctrl, Shift, Alt, Super joined by "+" to a key. */
    accelerator?: string;
    type?: 'normal' | 'check' | 'separator';
    /** A check item's state when the menu is set. */
    checked?: boolean;
    items?: MenuItem[];
  }

  /**
   * The window's menu bar (native window only; the development bridge rejects). Each activation is
   * the event "quorin:menu" with the item's id and, for a check item, its new state.
   */
  interface Menu {
    /** Replaces the bar (an empty list removes it); rejects with the reason, the bar unchanged. */
    Set(menu: MenuItem[]): Promise<void>;
  }

  /** A value kept in step with the backend store of the same name. */
  interface Store<T> {
    /** Called with every new value, from either side. */
    subscribe(fn: (value: T) => void): void;
    set(value: T): void;
    update(fn: (value: T) => T): void;
  }

  /**
   * A page store bound to the backend store `name`; an `initial` other than undefined and null is
   * set at once. A store the backend declares has its declared type; naming the type
   * (`Store.New<T>(name)`) takes the untyped form and checks nothing against the declaration.
   */
  interface StoreConstructor {
    new <N extends keyof StoreValues & string>(name: N, initial?: StoreValues[N]): Store<StoreValues[N]>;
    new <T, N extends string = string>(name: Undeclared<N, StoreValues>, initial?: T): Store<T>;
    <N extends keyof StoreValues & string>(name: N, initial?: StoreValues[N]): Store<StoreValues[N]>;
    <T, N extends string = string>(name: Undeclared<N, StoreValues>, initial?: T): Store<T>;
  }

  /**
   * What a bound function's promise rejects with: the backend's error text (a string) when the
   * backend answered with an error (a quorin::Error, a wrong argument, an unknown name), or an
   * Error when no answer came: the call timed out (setTimeout), or, under the bridge, the
   * connection closed ("the backend closed the connection").
   */
  type CallRejection = string | Error;

  /** What every function under window.backend carries besides being callable. */
  interface BoundFunction {
    /** Rejects later calls that take longer than `ms` milliseconds; 0 waits for ever. */
    setTimeout(ms: number): void;
    getTimeout(): number;
  }

  /** window.backend: filled by the declarations written from the bound C++ signatures. */
  interface Backend {}

  /** Entry points for the framework's renderers; a page calls Init at most. */
  interface Internals {
    Init(fn: () => void): void;
    NewBinding(name: string): Error | undefined;
    Callback(text: string): void;
    Notify(name: string, data: string): void;
    AddScript(script: string, event?: string): void;
    InjectCSS(css: string): void;
    AddIPCListener(fn: (message: string) => void): void;
  }

  interface Runtime {
    Log: Log;
    Browser: Browser;
    Events: Events;
    Store: { New: StoreConstructor };
    Clipboard: Clipboard;
    Notifications: Notifications;
    Tray: Tray;
    Menu: Menu;
    _: Internals;
    // True once the backend's functions are in place; a "quorin:ready" event on the window says
    // so too (a page made of files runs before the runtime).
    ready?: boolean;
  }
}

interface WindowEventMap {
  "quorin:ready": Event;
}

interface Window {
  quorin: quorin.Runtime;
  backend: quorin.Backend;
}
