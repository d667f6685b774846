# The toolkit of the window and its web engine, one per build tree:
#
#   QUORIN_WEBKIT  4.0  GTK 3 and WebKit2GTK 4.0 (pkg-config modules gtk+-3.0 webkit2gtk-4.0)
#                  4.1  GTK 3 and WebKit2GTK 4.1 (gtk+-3.0 webkit2gtk-4.1): 4.0's API on libsoup 3
#                  6.0  GTK 4 and WebKitGTK 6.0 (gtk4 webkitgtk-6.0)
#
# quorin_choose_webkit() settles QUORIN_WEBKIT, a cache variable: when it is not given, the first
# of 4.0, 4.1, 6.0 whose modules are installed, a choice then kept in the cache. A value that is
# not one of the three, or a toolkit whose modules are missing, stops the configuration and says
# which packages to install.
#
# quorin_find_webkit(<prefix> [VERSION <v>] [QUIET]) finds the modules of QUORIN_WEBKIT (or <v>)
# as the imported target PkgConfig::<prefix>, which also gives whatever compiles against it
# QUORIN_WEBKIT_API=40, 41 or 60, for code that differs per toolkit. It sets <prefix>_FOUND; it
# stops the configuration when they are missing, unless QUIET.
#
# The installed quorin package records its QUORIN_WEBKIT (quorinConfig.cmake), so that an
# application finds the same modules.

include_guard(GLOBAL)
find_package(PkgConfig REQUIRED)

set(QUORIN_WEBKIT_CHOICES 4.0 4.1 6.0)

# The pkg-config modules and the Debian packages that hold them, per toolkit.
function(quorin_webkit_modules version out)
  if(version STREQUAL "4.0")
    set(${out} gtk+-3.0 webkit2gtk-4.0 PARENT_SCOPE)
  elseif(version STREQUAL "4.1")
    set(${out} gtk+-3.0 webkit2gtk-4.1 PARENT_SCOPE)
  elseif(version STREQUAL "6.0")
    set(${out} gtk4 webkitgtk-6.0 PARENT_SCOPE)
  else()
    message(FATAL_ERROR "QUORIN_WEBKIT is '${version}'; it takes 4.0 (GTK 3, WebKit2GTK 4.0), "
      "4.1 (GTK 3, WebKit2GTK 4.1) or 6.0 (GTK 4, WebKitGTK 6.0)")
  endif()
endfunction()

function(quorin_webkit_dev_packages version out)
  if(version STREQUAL "6.0")
    set(${out} "libgtk-4-dev libwebkitgtk-6.0-dev" PARENT_SCOPE)
  else()
    set(${out} "libgtk-3-dev libwebkit2gtk-${version}-dev" PARENT_SCOPE)
  endif()
endfunction()

function(quorin_webkit_installed version out)
  quorin_webkit_modules(${version} modules)
  execute_process(COMMAND "${PKG_CONFIG_EXECUTABLE}" --exists ${modules} RESULT_VARIABLE status)
  if(status EQUAL 0)
    set(${out} TRUE PARENT_SCOPE)
  else()
    set(${out} FALSE PARENT_SCOPE)
  endif()
endfunction()

function(quorin_choose_webkit)
  if(DEFINED QUORIN_WEBKIT)  # given, or chosen by an earlier configuration
    set(chosen "${QUORIN_WEBKIT}")
  else()
    foreach(version IN LISTS QUORIN_WEBKIT_CHOICES)
      quorin_webkit_installed(${version} installed)
      if(installed)
        set(chosen ${version})
        break()
      endif()
    endforeach()
    if(NOT chosen)
      message(FATAL_ERROR "No web engine toolkit is installed: quorin needs GTK 3 with WebKit2GTK "
        "4.0 or 4.1, or GTK 4 with WebKitGTK 6.0, found with pkg-config. Install the Debian packages "
        "libgtk-3-dev and libwebkit2gtk-4.1-dev (or libwebkit2gtk-4.0-dev), or let scripts/setup.sh "
        "pick them.")
    endif()
    message(STATUS "QUORIN_WEBKIT: ${chosen}, the first toolkit installed")
  endif()
  set(QUORIN_WEBKIT "${chosen}" CACHE STRING
    "The window's toolkit: 4.0 (GTK 3, WebKit2GTK 4.0), 4.1 (GTK 3, WebKit2GTK 4.1) or 6.0 (GTK 4, WebKitGTK 6.0)")
  set_property(CACHE QUORIN_WEBKIT PROPERTY STRINGS ${QUORIN_WEBKIT_CHOICES})
  quorin_webkit_modules("${QUORIN_WEBKIT}" modules)  # stops on a value that is none of them
  quorin_webkit_installed("${QUORIN_WEBKIT}" installed)
  if(NOT installed)
    quorin_webkit_dev_packages("${QUORIN_WEBKIT}" packages)
    string(JOIN " " modules ${modules})
    message(FATAL_ERROR "QUORIN_WEBKIT is ${QUORIN_WEBKIT}, but the pkg-config modules ${modules} "
      "are not installed. Install the Debian packages ${packages} "
      "(QUORIN_WEBKIT=${QUORIN_WEBKIT} scripts/setup.sh does), or choose another toolkit.")
  endif()
endfunction()

function(quorin_find_webkit prefix)
  cmake_parse_arguments(PARSE_ARGV 1 arg "QUIET" "VERSION" "")
  if(NOT arg_VERSION)
    set(arg_VERSION "${QUORIN_WEBKIT}")
  endif()
  quorin_webkit_modules("${arg_VERSION}" modules)
  if(arg_QUIET)
    pkg_check_modules(${prefix} QUIET IMPORTED_TARGET ${modules})
  else()
    pkg_check_modules(${prefix} REQUIRED IMPORTED_TARGET ${modules})
  endif()
  if(${prefix}_FOUND)
    string(REPLACE "." "" api "${arg_VERSION}")
    set_property(TARGET PkgConfig::${prefix} APPEND PROPERTY
      INTERFACE_COMPILE_DEFINITIONS QUORIN_WEBKIT_API=${api})
  endif()
  set(${prefix}_FOUND "${${prefix}_FOUND}" PARENT_SCOPE)
endfunction()
