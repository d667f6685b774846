"""The lines a debug-level run writes when a signal shuts it down, in order, each once."""

SHUTDOWN_SEQUENCE = [
    '[App] SIGNAL CAUGHT! Starting Shutdown',
    '[App] Shutting down',
    '[Bind] Shutdown called',
    '[Bind] Shutdown complete',
    '[IPC] Shutdown called',
    '[IPC] Waiting of main loop shutdown',
    '[Events] Shutting Down',
    '[Events] Waiting for main loop to exit',
    '[App] Cleanly Shutdown',
]
