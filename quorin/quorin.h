#pragma once
// Everything an application needs: the App, its configuration, binding and the runtime services.

#include "quorin/app/app.h"
#include "quorin/config/config.h"
#include "quorin/lib/binding/bind.h"
#include "quorin/runtime/runtime.h"
