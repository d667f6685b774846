# Installation of the framework as a CMake package. Included at the end of quorin/CMakeLists.txt,
# once every package's library exists:
#
#   cmake --install build --prefix P
#
# gives P/include/quorin/... (the public headers only), P/lib/libquorin_*.a,
# P/share/quorin/ (the page runtime, the bridge client, the default stylesheet, the dev-server
# plugin with its launcher, and the starter's project template), P/bin/quorin-new and
# P/lib/cmake/quorin/ (quorinConfig.cmake, which records the toolkit, the exported targets and the
# helpers), so
# that another project writes
#
#   find_package(quorin CONFIG REQUIRED)
#   target_link_libraries(app PRIVATE quorin::quorin)
#   quorin_build_mode(TARGET app MODE prod)

include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(QUORIN_INSTALL_CMAKEDIR "${CMAKE_INSTALL_LIBDIR}/cmake/quorin" CACHE STRING
  "Where the quorin CMake package is installed, relative to the prefix")
set(QUORIN_INSTALL_DATADIR "${CMAKE_INSTALL_DATADIR}/quorin" CACHE STRING
  "Where the page runtime and asset tooling are installed, relative to the prefix")

# The package libraries are the quorin_* libraries defined under this directory; walking the
# directories keeps the list in step with the packages without a second list to maintain.
function(quorin_detail_collect_libraries dir out)
  set(found "")
  get_property(targets DIRECTORY "${dir}" PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(target MATCHES "^quorin_" AND type MATCHES "^(STATIC_LIBRARY|INTERFACE_LIBRARY)$")
      get_target_property(internal ${target} QUORIN_NOT_INSTALLED)
      if(NOT internal)
        list(APPEND found ${target})
      endif()
    endif()
  endforeach()
  get_property(subdirs DIRECTORY "${dir}" PROPERTY SUBDIRECTORIES)
  foreach(subdir IN LISTS subdirs)
    quorin_detail_collect_libraries("${subdir}" more)
    list(APPEND found ${more})
  endforeach()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

quorin_detail_collect_libraries("${CMAKE_CURRENT_SOURCE_DIR}" quorin_libraries)

# Applications compile quorin's headers, which need C++23; a sanitized build needs the same
# runtime in whatever links it, and the same instrumentation in whatever compiles against it: the
# thread sanitizer misreads shared state (reference counts in inline library code) that an
# uninstrumented caller touches.
target_compile_features(quorin_quorin INTERFACE cxx_std_23)
if(QUORIN_SANITIZE)
  target_compile_options(quorin_quorin INTERFACE
    $<INSTALL_INTERFACE:-fsanitize=${QUORIN_SANITIZE};-fno-omit-frame-pointer>)
  target_link_options(quorin_quorin INTERFACE $<INSTALL_INTERFACE:-fsanitize=${QUORIN_SANITIZE}>)
endif()

foreach(target IN LISTS quorin_libraries)
  # quorin_core is exported as quorin::core, quorin_quorin as quorin::quorin: the same names the
  # in-tree aliases have.
  string(REGEX REPLACE "^quorin_" "" export_name ${target})
  set_target_properties(${target} PROPERTIES EXPORT_NAME ${export_name})
endforeach()

# The public headers: what an application may include. They are quorin/quorin.h, the headers the
# API reference names, and every header those include (an installed header that includes one
# left out would not compile, which tests/install checks). The rest are the framework's
# internals: they stay out of the install. Each keeps its place under include/quorin/.
set(QUORIN_PUBLIC_HEADERS
  quorin/quorin.h
  quorin/app/app.h
  quorin/app/dev_url.h
  quorin/config/config.h
  quorin/lib/binding/bind.h
  quorin/lib/binding/bindable.h
  quorin/lib/binding/bound_callable.h
  quorin/lib/binding/convert.h
  quorin/lib/binding/declared_names.h
  quorin/lib/binding/function.h
  quorin/lib/binding/internal.h
  quorin/lib/binding/invoke.h
  quorin/lib/binding/kind.h
  quorin/lib/binding/macros.h
  quorin/lib/binding/manager.h
  quorin/lib/binding/method.h
  quorin/lib/binding/parameter_names.h
  quorin/lib/binding/type_descriptor.h
  quorin/lib/binding/type_of.h
  quorin/lib/binding/typed_declarations.h
  quorin/lib/binding/typescript.h
  quorin/lib/binding/values.h
  quorin/lib/core/error.h
  quorin/lib/core/opener.h
  quorin/lib/core/task.h
  quorin/lib/core/value.h
  quorin/lib/desktop/notifications.h
  quorin/lib/desktop/tray.h
  quorin/lib/files/embedded_folder.h
  quorin/lib/interfaces/app_config.h
  quorin/lib/interfaces/binding_manager.h
  quorin/lib/interfaces/clipboard.h
  quorin/lib/interfaces/event_manager.h
  quorin/lib/interfaces/interfaces.h
  quorin/lib/interfaces/ipc_manager.h
  quorin/lib/interfaces/menu_bar.h
  quorin/lib/interfaces/renderer.h
  quorin/lib/interfaces/types.h
  quorin/lib/interfaces/window_presenter.h
  quorin/lib/logger/custom.h
  quorin/lib/logger/log.h
  quorin/lib/messages/messages.h
  quorin/runtime/browser.h
  quorin/runtime/callable.h
  quorin/runtime/check.h
  quorin/runtime/clipboard.h
  quorin/runtime/convert.h
  quorin/runtime/desktop.h
  quorin/runtime/dialog.h
  quorin/runtime/events.h
  quorin/runtime/filesystem.h
  quorin/runtime/log.h
  quorin/runtime/menu.h
  quorin/runtime/runtime.h
  quorin/runtime/store.h
  quorin/runtime/window.h)
foreach(header IN LISTS QUORIN_PUBLIC_HEADERS)
  get_filename_component(relative_dir "${header}" DIRECTORY)
  install(FILES "${PROJECT_SOURCE_DIR}/${header}" DESTINATION "${CMAKE_INSTALL_INCLUDEDIR}/${relative_dir}")
endforeach()

install(TARGETS ${quorin_libraries}
  EXPORT quorinTargets
  ARCHIVE DESTINATION "${CMAKE_INSTALL_LIBDIR}"
  INCLUDES DESTINATION "${CMAKE_INSTALL_INCLUDEDIR}")
install(EXPORT quorinTargets
  NAMESPACE quorin::
  FILE quorinTargets.cmake
  DESTINATION "${QUORIN_INSTALL_CMAKEDIR}")

# The page-side assets are compiled into quorin_assets already; the files are for front-end
# tooling (a dev server that loads the bridge client, a page tested outside the window, a
# TypeScript page's declarations of window.quorin).
install(FILES
  "${PROJECT_SOURCE_DIR}/quorin/assets/runtime.js"
  "${PROJECT_SOURCE_DIR}/quorin/assets/quorin.d.ts"
  "${PROJECT_SOURCE_DIR}/quorin/assets/bridge_client.js"
  "${PROJECT_SOURCE_DIR}/quorin/assets/quorin_vite.mjs"
  "${PROJECT_SOURCE_DIR}/quorin/assets/quorin_process.mjs"
  "${PROJECT_SOURCE_DIR}/quorin/assets/quorin_dev.mjs"
  "${PROJECT_BINARY_DIR}/quorin/assets/default.css"
  DESTINATION "${QUORIN_INSTALL_DATADIR}")
# The starter: quorin-new writes a new project from the template beside it.
install(PROGRAMS "${PROJECT_SOURCE_DIR}/quorin/starter/quorin-new" DESTINATION "${CMAKE_INSTALL_BINDIR}")
install(DIRECTORY "${PROJECT_SOURCE_DIR}/quorin/starter/template/"
  DESTINATION "${QUORIN_INSTALL_DATADIR}/template"
  PATTERN node_modules EXCLUDE)

configure_package_config_file(
  "${PROJECT_SOURCE_DIR}/cmake/quorinConfig.cmake.in"
  "${PROJECT_BINARY_DIR}/quorinConfig.cmake"
  INSTALL_DESTINATION "${QUORIN_INSTALL_CMAKEDIR}"
  PATH_VARS QUORIN_INSTALL_DATADIR)
write_basic_package_version_file("${PROJECT_BINARY_DIR}/quorinConfigVersion.cmake"
  VERSION ${PROJECT_VERSION}
  COMPATIBILITY SameMajorVersion)
install(FILES
  "${PROJECT_BINARY_DIR}/quorinConfig.cmake"
  "${PROJECT_BINARY_DIR}/quorinConfigVersion.cmake"
  "${PROJECT_SOURCE_DIR}/cmake/QuorinHelpers.cmake"
  "${PROJECT_SOURCE_DIR}/cmake/QuorinEmbedAssets.cmake"
  "${PROJECT_SOURCE_DIR}/cmake/QuorinPackage.cmake"
  "${PROJECT_SOURCE_DIR}/cmake/QuorinDev.cmake"
  "${PROJECT_SOURCE_DIR}/cmake/QuorinWebKit.cmake"
  DESTINATION "${QUORIN_INSTALL_CMAKEDIR}")
