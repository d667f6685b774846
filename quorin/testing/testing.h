#pragma once
// The test doubles of every contract, and the helpers tests share. Never part of the install.

#include "quorin/testing/escape_dialog.h"
#include "quorin/testing/fake_app_config.h"
#include "quorin/testing/fake_binding_manager.h"
#include "quorin/testing/fake_event_manager.h"
#include "quorin/testing/fake_ipc_manager.h"
#include "quorin/testing/fake_opener.h"
#include "quorin/testing/fake_renderer.h"
#include "quorin/testing/fake_window_renderer.h"
#include "quorin/testing/ipc_answers.h"
#include "quorin/testing/journal.h"
#include "quorin/testing/log_capture.h"
#include "quorin/testing/recorder.h"
#include "quorin/testing/response_sink.h"
#include "quorin/testing/wait.h"
