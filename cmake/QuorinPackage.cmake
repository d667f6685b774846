# quorin_package: a Debian package of an application, made by CPack's DEB generator.
#
#   quorin_package(TARGET <executable> NAME <package> ICON <file.png|file.svg> DESCRIPTION <text>
#                  [TITLE <text>] [VERSION <version>] [MAINTAINER <"Name <address>">]
#                  [CATEGORIES <"Utility;">])
#
# The package holds the executable (in /usr/bin), a desktop entry (/usr/share/applications/
# <NAME>.desktop) that starts it, and the icon in the hicolor theme (a square PNG goes to the
# directory of its size, e.g. 256x256/apps, an SVG to scalable/apps), both named <NAME>. Its
# dependencies are computed from the executable's shared libraries (dpkg-shlibdeps, from
# dpkg-dev), so the toolkit the build chose (QUORIN_WEBKIT) comes under the names this system gives
# its packages, with the versions the build linked; xdg-utils is
# recommended, for the runtime's OpenURL and OpenFile.
#
#   NAME         the Debian package name (lower case, digits, "+", "-", "."), also the name of
#                the desktop entry and the icon
#   DESCRIPTION  its first line is the package's summary and the desktop entry's comment; further
#                lines are the package's long description
#   TITLE        the name the desktop shows (default: NAME)
#   VERSION      default: the top-level project's version
#   MAINTAINER   the package's Maintainer field (default: CPACK_PACKAGE_CONTACT, else
#                "<TITLE> developers <NAME>@localhost")
#   CATEGORIES   the desktop entry's Categories (default "Utility;")
#
# `cmake --build build --target package` (or `cpack` in the build directory) then writes
# <NAME>_<VERSION>_<arch>.deb. Only what is installed in the component <NAME> goes into the
# package: the rest of the project's install rules (a library's headers, say) stay out of it, and
# further files join with install(... COMPONENT <NAME>). The package's own files are left out of a
# plain `cmake --install`; `cmake --install build --component <NAME>` installs them. CPack makes
# one package per project, so quorin_package is called once.

include_guard(GLOBAL)
include(GNUInstallDirs)

function(quorin_package)
  cmake_parse_arguments(Q "" "TARGET;NAME;ICON;TITLE;VERSION;MAINTAINER;CATEGORIES" "DESCRIPTION"
    ${ARGN})
  foreach(required TARGET NAME ICON DESCRIPTION)
    if(NOT Q_${required})
      message(FATAL_ERROR "quorin_package: ${required} is required")
    endif()
  endforeach()
  if(Q_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "quorin_package: unknown arguments ${Q_UNPARSED_ARGUMENTS}")
  endif()
  if(NOT TARGET ${Q_TARGET})
    message(FATAL_ERROR "quorin_package: ${Q_TARGET} is not a target")
  endif()
  if(NOT Q_NAME MATCHES "^[a-z0-9][a-z0-9+.-]+$")
    message(FATAL_ERROR "quorin_package: '${Q_NAME}' is not a Debian package name "
      "(two or more of a-z, 0-9, +, -, ., starting with a letter or digit)")
  endif()
  get_property(packaged GLOBAL PROPERTY QUORIN_PACKAGE_NAME)
  if(packaged)
    message(FATAL_ERROR "quorin_package: this project already makes the package ${packaged}; "
      "CPack makes one package per project")
  endif()
  set_property(GLOBAL PROPERTY QUORIN_PACKAGE_NAME ${Q_NAME})

  if(NOT Q_TITLE)
    set(Q_TITLE ${Q_NAME})
  endif()
  if(NOT Q_VERSION)
    set(Q_VERSION ${CMAKE_PROJECT_VERSION})
  endif()
  if(NOT Q_VERSION)
    message(FATAL_ERROR "quorin_package: give a VERSION (the project has none)")
  endif()
  if(NOT Q_MAINTAINER)
    if(CPACK_PACKAGE_CONTACT)
      set(Q_MAINTAINER "${CPACK_PACKAGE_CONTACT}")
    else()
      set(Q_MAINTAINER "${Q_TITLE} developers <${Q_NAME}@localhost>")
    endif()
  endif()
  if(NOT Q_CATEGORIES)
    set(Q_CATEGORIES "Utility;")
  endif()

  # DESCRIPTION may come as several arguments; they are one text.
  string(JOIN " " description ${Q_DESCRIPTION})
  string(REGEX REPLACE "\n.*" "" summary "${description}")
  string(LENGTH "${summary}" summary_length)
  string(LENGTH "${description}" description_length)
  if(summary_length LESS description_length)
    math(EXPR rest_at "${summary_length} + 1")
    string(SUBSTRING "${description}" ${rest_at} -1 long_description)
  else()
    set(long_description "")
  endif()

  # A relative ICON is relative to the calling directory, as install(FILES) would take it.
  get_filename_component(Q_ICON "${Q_ICON}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
  quorin_detail_icon_directory("${Q_ICON}" icon_dir icon_extension)

  # The desktop entry's texts: a backslash, a line end or a tab would change the entry's meaning.
  set(title_entry "${Q_TITLE}")
  set(summary_entry "${summary}")
  foreach(text title_entry summary_entry)
    string(REPLACE "\\" "\\\\" ${text} "${${text}}")
    string(REPLACE "\n" "\\n" ${text} "${${text}}")
    string(REPLACE "\t" "\\t" ${text} "${${text}}")
    string(REPLACE "\r" "\\r" ${text} "${${text}}")
  endforeach()

  set(desktop "${CMAKE_CURRENT_BINARY_DIR}/quorin_package/${Q_NAME}.desktop")
  file(GENERATE OUTPUT "${desktop}" CONTENT "[Desktop Entry]
Type=Application
Name=${title_entry}
Comment=${summary_entry}
Exec=$<TARGET_FILE_NAME:${Q_TARGET}>
Icon=${Q_NAME}
Terminal=false
Categories=${Q_CATEGORIES}
")

  # Out of a plain `cmake --install`: a framework's or library's install stays what it was.
  install(TARGETS ${Q_TARGET} RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}"
    COMPONENT ${Q_NAME} EXCLUDE_FROM_ALL)
  install(FILES "${desktop}" DESTINATION "${CMAKE_INSTALL_DATADIR}/applications"
    COMPONENT ${Q_NAME} EXCLUDE_FROM_ALL)
  install(FILES "${Q_ICON}" DESTINATION "${CMAKE_INSTALL_DATADIR}/icons/hicolor/${icon_dir}/apps"
    RENAME "${Q_NAME}.${icon_extension}" COMPONENT ${Q_NAME} EXCLUDE_FROM_ALL)

  set(CPACK_GENERATOR DEB)
  set(CPACK_PACKAGE_NAME ${Q_NAME})
  set(CPACK_PACKAGE_VERSION ${Q_VERSION})
  set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${summary}")
  set(CPACK_PACKAGE_DESCRIPTION "${long_description}")
  set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
  set(CPACK_STRIP_FILES ON)
  # Only the application's component, as one package (not one per component of the project).
  set(CPACK_INSTALL_CMAKE_PROJECTS "${CMAKE_BINARY_DIR};${CMAKE_PROJECT_NAME};${Q_NAME};/")
  set(CPACK_DEBIAN_PACKAGE_NAME ${Q_NAME})
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${Q_MAINTAINER}")
  set(CPACK_DEBIAN_PACKAGE_SECTION misc)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  set(CPACK_DEBIAN_PACKAGE_RECOMMENDS xdg-utils)
  include(CPack)
endfunction()

# The hicolor directory of an icon ("256x256", "scalable") and the extension it is installed with.
function(quorin_detail_icon_directory icon out_dir out_extension)
  if(NOT EXISTS "${icon}")
    message(FATAL_ERROR "quorin_package: there is no icon ${icon}")
  endif()
  if(icon MATCHES "\\.svg$")
    set(${out_dir} scalable PARENT_SCOPE)
    set(${out_extension} svg PARENT_SCOPE)
    return()
  endif()
  # A PNG's signature, then its IHDR chunk: length, "IHDR", width and height as 32-bit numbers.
  file(READ "${icon}" head LIMIT 24 HEX)
  if(NOT head MATCHES "^89504e470d0a1a0a0000000d49484452([0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f])([0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f])$")
    message(FATAL_ERROR "quorin_package: the icon ${icon} is neither a PNG nor an SVG")
  endif()
  math(EXPR width "0x${CMAKE_MATCH_1}")
  math(EXPR height "0x${CMAKE_MATCH_2}")
  if(NOT width EQUAL height)
    message(FATAL_ERROR "quorin_package: the icon ${icon} is ${width}x${height}; "
      "the hicolor theme's directories take square icons")
  endif()
  set(${out_dir} "${width}x${height}" PARENT_SCOPE)
  set(${out_extension} png PARENT_SCOPE)
endfunction()
