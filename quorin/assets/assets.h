#pragma once
// The framework's page-side text assets, embedded at build time from the files beside this one.

#include <string_view>

namespace quorin::assets {

// The page runtime script, evaluated once in every hosted page.
std::string_view RuntimeJS();
// The default stylesheet (Roboto faces and the quorin-logo class), injected when an application
// brings none.
std::string_view DefaultCSS();
// The page-side client of the development bridge, loaded by a front-end's dev server.
std::string_view BridgeClientJS();

}  // namespace quorin::assets
