# Small helpers shared by every package: one library target per package with a namespaced alias,
# tests registered with CTest, and text assets embedded into the binary.

# quorin_cc_library(NAME <pkg> SRCS ... [HDRS ...] [DEPS ...] [PUBLIC_DEPS ...])
# Creates quorin_<pkg> with the alias quorin::<pkg>. Headers are included as "quorin/..." from the
# repository root.
function(quorin_cc_library)
  cmake_parse_arguments(Q "" "NAME" "SRCS;HDRS;DEPS;PUBLIC_DEPS" ${ARGN})
  set(target quorin_${Q_NAME})
  if(Q_SRCS)
    add_library(${target} STATIC ${Q_SRCS} ${Q_HDRS})
    target_include_directories(${target} PUBLIC
      $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}> $<INSTALL_INTERFACE:include>)
    target_link_libraries(${target} PUBLIC ${Q_PUBLIC_DEPS} PRIVATE ${Q_DEPS})
  else()
    add_library(${target} INTERFACE ${Q_HDRS})
    target_include_directories(${target} INTERFACE
      $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}> $<INSTALL_INTERFACE:include>)
    target_link_libraries(${target} INTERFACE ${Q_PUBLIC_DEPS} ${Q_DEPS})
  endif()
  add_library(quorin::${Q_NAME} ALIAS ${target})
endfunction()

# quorin_cc_test(NAME <name> SRCS ... DEPS ... [LABELS ...] [XVFB])
# A GoogleTest executable registered as one CTest test. XVFB runs it under a virtual display.
function(quorin_cc_test)
  cmake_parse_arguments(Q "XVFB" "NAME;TIMEOUT" "SRCS;DEPS;LABELS" ${ARGN})
  add_executable(${Q_NAME} ${Q_SRCS})
  # Every test may use the shared doubles (quorin/testing), which exist where the tests are built.
  target_link_libraries(${Q_NAME} PRIVATE ${Q_DEPS} $<TARGET_NAME_IF_EXISTS:quorin_testing>
    GTest::gtest GTest::gtest_main Threads::Threads)
  if(Q_XVFB)
    add_test(NAME ${Q_NAME}
      COMMAND ${PROJECT_SOURCE_DIR}/scripts/with-display.sh $<TARGET_FILE:${Q_NAME}>)
  else()
    add_test(NAME ${Q_NAME} COMMAND ${Q_NAME})
  endif()
  if(NOT Q_TIMEOUT)
    set(Q_TIMEOUT 300)
  endif()
  set_tests_properties(${Q_NAME} PROPERTIES TIMEOUT ${Q_TIMEOUT} LABELS "${Q_LABELS}")
endfunction()

# quorin_embed_text(TARGET <target> FILE <path> SYMBOL <c++ name> NAMESPACE <ns>)
# Adds to <target> a generated source that defines `std::string_view <ns>::<SYMBOL>()` holding the
# file's bytes. The bytes are pulled in by the assembler, so large assets cost no compile time.
function(quorin_embed_text)
  cmake_parse_arguments(Q "" "TARGET;FILE;SYMBOL;NAMESPACE" "" ${ARGN})
  get_filename_component(file "${Q_FILE}" ABSOLUTE)
  string(MAKE_C_IDENTIFIER "quorin_embed_${Q_NAMESPACE}_${Q_SYMBOL}" label)
  set(out "${CMAKE_CURRENT_BINARY_DIR}/embedded/${label}.cpp")
  file(WRITE "${out}.in" "// Generated: embeds ${Q_SYMBOL}.\n#include <string_view>\n"
    "asm(\".section .rodata\\n.balign 16\\n${label}_begin:\\n.incbin \\\"${file}\\\"\\n${label}_end:\\n.byte 0\\n.previous\\n\");\n"
    "extern \"C\" const char ${label}_begin[];\nextern \"C\" const char ${label}_end[];\n"
    "namespace ${Q_NAMESPACE} {\nstd::string_view ${Q_SYMBOL}() {\n"
    "  return std::string_view(${label}_begin, static_cast<std::size_t>(${label}_end - ${label}_begin));\n}\n}\n")
  configure_file("${out}.in" "${out}" COPYONLY)
  set_source_files_properties("${out}" PROPERTIES OBJECT_DEPENDS "${file}")
  target_sources(${Q_TARGET} PRIVATE "${out}")
endfunction()

# quorin_build_mode(TARGET <executable> MODE <text>)
# Gives an executable its BuildMode: a constant compiled into a small object of its own.
function(quorin_build_mode)
  cmake_parse_arguments(Q "" "TARGET;MODE" "" ${ARGN})
  set(out "${CMAKE_CURRENT_BINARY_DIR}/build_mode/${Q_TARGET}.cpp")
  file(WRITE "${out}.in" "// Generated: the build mode of ${Q_TARGET}.\n#include <string_view>\n"
    "namespace quorin::app {\nextern const std::string_view BuildMode;\n"
    "const std::string_view BuildMode = \"${Q_MODE}\";\n}\n")
  configure_file("${out}.in" "${out}" COPYONLY)
  target_sources(${Q_TARGET} PRIVATE "${out}")
endfunction()

# quorin_embed_frontend(TARGET <target> NAMESPACE <ns> [JS <file>] [CSS <file>] [HEADER <name>]
#                       [DEPENDS <targets>...])
# Embeds an application's built front-end, one script and one stylesheet, into <target> and
# generates the header <HEADER> (default "frontend.h", included by that bare name) declaring
#   namespace <ns> { std::string_view FrontendJS(); std::string_view FrontendCSS(); }
# for the AppConfig's JS and CSS. A part not given is empty. DEPENDS names the targets that build
# the files. On a library the header is visible to whatever links it, so one library can carry the
# front-end for the prod, debug and bridge executables.
function(quorin_embed_frontend)
  cmake_parse_arguments(Q "" "TARGET;NAMESPACE;JS;CSS;HEADER" "DEPENDS" ${ARGN})
  if(NOT Q_TARGET OR NOT Q_NAMESPACE)
    message(FATAL_ERROR "quorin_embed_frontend: TARGET and NAMESPACE are required")
  endif()
  if(NOT Q_HEADER)
    set(Q_HEADER frontend.h)
  endif()
  # The embedded sources are named after the namespace: a second front-end under the same one in
  # this directory would overwrite the first one's.
  get_property(taken DIRECTORY PROPERTY QUORIN_FRONTEND_NAMESPACES)
  if(Q_NAMESPACE IN_LIST taken)
    message(FATAL_ERROR "quorin_embed_frontend: namespace ${Q_NAMESPACE} already holds a front-end "
      "in this directory; give ${Q_TARGET} a namespace of its own")
  endif()
  set_property(DIRECTORY APPEND PROPERTY QUORIN_FRONTEND_NAMESPACES ${Q_NAMESPACE})
  set(dir "${CMAKE_CURRENT_BINARY_DIR}/quorin_frontend/${Q_TARGET}")
  file(WRITE "${dir}/${Q_HEADER}.in" "#pragma once\n// Generated: the front-end embedded in ${Q_TARGET}.\n"
    "#include <string_view>\n\nnamespace ${Q_NAMESPACE} {\n"
    "std::string_view FrontendJS();\nstd::string_view FrontendCSS();\n}  // namespace ${Q_NAMESPACE}\n")
  configure_file("${dir}/${Q_HEADER}.in" "${dir}/${Q_HEADER}" COPYONLY)

  foreach(part JS CSS)
    if(Q_${part})
      # The assembler reads the file by its absolute path: quotes or backslashes would end it early.
      get_filename_component(file "${Q_${part}}" ABSOLUTE)
      if(file MATCHES "[\"\\\\]")
        message(FATAL_ERROR "quorin_embed_frontend: cannot embed ${file}: its path holds a quote or a backslash")
      endif()
      quorin_embed_text(TARGET ${Q_TARGET} FILE "${file}" SYMBOL Frontend${part} NAMESPACE ${Q_NAMESPACE})
    else()
      set(empty "${dir}/empty_${part}.cpp")
      file(WRITE "${empty}.in" "// Generated: ${Q_TARGET} embeds no front-end ${part}.\n"
        "#include <string_view>\nnamespace ${Q_NAMESPACE} {\nstd::string_view Frontend${part}() { return {}; }\n}\n")
      configure_file("${empty}.in" "${empty}" COPYONLY)
      target_sources(${Q_TARGET} PRIVATE "${empty}")
    endif()
  endforeach()

  get_target_property(type ${Q_TARGET} TYPE)
  if(type STREQUAL "EXECUTABLE")
    target_include_directories(${Q_TARGET} PRIVATE "${dir}")
  else()
    target_include_directories(${Q_TARGET} PUBLIC "${dir}")
  endif()
  if(Q_DEPENDS)
    add_dependencies(${Q_TARGET} ${Q_DEPENDS})
  endif()
endfunction()

# quorin_typescript(TARGET <executable> OUTPUT <file.d.ts>)
# Writes, at build time, the typed TypeScript declarations of what <executable> binds: every
# function and method under window.backend with its parameter and result types, and the records
# they use. The application itself writes them: it is run once with the single argument
# --quorin-typescript=<file>, which makes quorin register the bindings, write the file and exit
# before any window opens; no QuorinInit runs and no display is needed. A relative OUTPUT is in
# the current build directory. Adds the target <executable>_typescript (part of ALL); a page's
# type check depends on the file (or that target). Use the file with share/quorin/quorin.d.ts
# (QUORIN_DATA_DIR), which declares window.quorin.
#
# An application that embeds its page cannot have that page's build wait for the declarations
# (they come from the linked application): compile the page without the type check (tsc
# --noCheck) and check it in a step of its own that depends on the file, as examples/notes does.
function(quorin_typescript)
  cmake_parse_arguments(Q "" "TARGET;OUTPUT" "" ${ARGN})
  if(NOT Q_TARGET OR NOT Q_OUTPUT)
    message(FATAL_ERROR "quorin_typescript: TARGET and OUTPUT are required")
  endif()
  get_filename_component(out "${Q_OUTPUT}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_BINARY_DIR}")
  add_custom_command(
    OUTPUT "${out}"
    # A file left from an earlier build would hide a run that wrote nothing.
    COMMAND "${CMAKE_COMMAND}" -E rm -f "${out}"
    COMMAND ${Q_TARGET} "--quorin-typescript=${out}"
    DEPENDS ${Q_TARGET}
    COMMENT "Writing the TypeScript declarations of ${Q_TARGET}'s bindings"
    VERBATIM)
  add_custom_target(${Q_TARGET}_typescript ALL DEPENDS "${out}")
endfunction()
