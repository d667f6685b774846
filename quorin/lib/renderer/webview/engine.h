#pragma once
// The web engine's and the toolkit's headers, as the build's toolkit has them: GTK 3 with
// WebKit2GTK 4.0 or 4.1 (QUORIN_WEBKIT_API 40, 41), or GTK 4 with WebKitGTK 6.0 (60). Seen only by
// the window's own files.

#include <gtk/gtk.h>

#ifndef QUORIN_WEBKIT_API
#define QUORIN_WEBKIT_API 40
#endif

#if QUORIN_WEBKIT_API >= 60
#include <webkit/webkit.h>
#else
#include <webkit2/webkit2.h>
#endif
