#pragma once
// What the window needs from its toolkit, where GTK 3 with WebKit2GTK 4.x and GTK 4 with WebKitGTK
// 6.0 differ. Each toolkit has its folder (gtk3/, gtk4/); the build compiles one. Everything else
// of the window is the same on both and calls these. Main thread only.

#include <functional>
#include <string>

#include "quorin/lib/core/error.h"
#include "quorin/lib/interfaces/menu_bar.h"
#include "quorin/lib/renderer/webview/engine.h"

namespace quorin::renderer::webview {

struct WindowState;

namespace toolkit {

// Starts the toolkit; false when it cannot (no display).
bool Start();

// The top-level window, titled, sized (a fixed size when not resizable) and, where the toolkit
// can, centred; not shown yet.
GtkWidget* NewTopWindow(const std::string& title, int width, int height, bool resizable);
// Puts the web view into the top window (in a scrolled container where the toolkit needs one),
// below room for a menu bar; gives back the box that holds both.
GtkWidget* Hold(GtkWidget* top, GtkWidget* view);
void Show(GtkWidget* top);
// Destroys a top-level window: the window, or a dialog.
void Destroy(GtkWidget* top);
// One iteration of the main loop; waits for something to do when `blocking`.
void Iterate(bool blocking);
// Applies the window's stored size limits (-1: none), as far as the toolkit can; what it cannot
// apply is said when the maximum is what was asked for.
void ApplySizeLimits(WindowState* w, bool maximumAsked);

// A web view on the user content manager, controlled by a WebDriver session when `automation`.
GtkWidget* NewWebView(WebKitUserContentManager* manager, bool automation);
// The page's context menu never shows.
void BlockContextMenu(GtkWidget* view);
// The top-level window that holds the view, closed as when the user closes it.
void CloseWindowOf(GtkWidget* view);

// Messages the page posts to `name`, a handler in the script world `world`: `received` gets each
// message's value.
using MessageHandler = void (*)(JSCValue* value, gpointer data);
void ReceiveMessages(WebKitUserContentManager* manager, const char* name, const char* world,
                     MessageHandler received, gpointer data);

// Tells of the user's input in the view before the engine sees it: `pressed` for each new press
// of a mouse button, a key (not a modifier alone) or a touch, `released` when a button or touch
// is let go.
struct InputHandlers {
  void (*pressed)(gpointer data);
  void (*released)(gpointer data);
};
void WatchUserInput(GtkWidget* view, InputHandlers handlers, gpointer data);

// Replaces the menu bar at the top of w->content (none when `menu` is empty); each activation
// goes to w->onMenuItem. An accelerator the toolkit has no key for fails it, and nothing changes.
// The menu's structure is the caller's to check (runtime/menu.h).
Error SetMenuBar(WindowState* w, const interfaces::Menu& menu);

// Files dropped onto the window go to w->onFilesDropped; the web view never sees a drop that
// carries files, so it does not open them. Other drags (text, the page's own) go on as before.
void AcceptDroppedFiles(WindowState* w);

// A file chooser (to open, to save, or to pick a folder), not shown yet, answering
// GTK_RESPONSE_ACCEPT or GTK_RESPONSE_CANCEL; `filter`, when not empty, is comma-separated glob
// patterns offered as one filter named after the whole text.
GtkWidget* NewFileChooser(WindowState* w, bool save, bool folder, const std::string& title,
                          const std::string& filter);
// The path chosen in an accepted file chooser; "" without a local file.
std::string ChosenPath(GtkDialog* chooser);

}  // namespace toolkit
}  // namespace quorin::renderer::webview
