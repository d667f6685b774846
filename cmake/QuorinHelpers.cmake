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
  target_link_libraries(${Q_NAME} PRIVATE ${Q_DEPS} GTest::gtest GTest::gtest_main Threads::Threads)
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
