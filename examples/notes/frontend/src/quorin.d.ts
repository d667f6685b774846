// The part of the page runtime (window.quorin) that this page uses. The backend's own methods
// (window.backend) are declared by the file the build generates from the bound objects.

interface QuorinStore<T> {
  set(value: T): void;
  update(fn: (value: T) => T): void;
  subscribe(fn: (value: T) => void): void;
}

interface Quorin {
  Events: {
    On(name: string, fn: (...data: any[]) => void): void;
    Emit(name: string, ...data: any[]): void;
  };
  Store: {
    New<T>(name: string, initial?: T): QuorinStore<T>;
  };
  Log: {
    Info(message: string): void;
    Error(message: string): void;
  };
}

interface Window {
  quorin: Quorin;
}
