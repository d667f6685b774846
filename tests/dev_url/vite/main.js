// Calls the backend at once: the dev loop starts this module only once window.backend is filled.
window.backend.Probe.Report('window mode page ' + typeof window.quorin.Events.On + ' done');
