#pragma once
// The contracts through which quorin's components meet, one per header. Operations are in slot
// order (alphabetical). Components hold one another through these, never through implementations.

#include "quorin/lib/interfaces/app_config.h"
#include "quorin/lib/interfaces/binding_manager.h"
#include "quorin/lib/interfaces/event_manager.h"
#include "quorin/lib/interfaces/ipc_manager.h"
#include "quorin/lib/interfaces/menu_bar.h"
#include "quorin/lib/interfaces/renderer.h"
#include "quorin/lib/interfaces/types.h"
#include "quorin/lib/interfaces/window_presenter.h"
