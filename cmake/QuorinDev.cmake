# The development loop of an application, as a build target:
#
#   quorin_dev_target(NAME dev BRIDGE app-bridge ROOT ${CMAKE_CURRENT_SOURCE_DIR}/frontend
#                     [VITE_FROM dir] [PORT n] [HOST host] [ADDRESS host:port])
#   quorin_dev_target(NAME dev-window WINDOW app-debug ROOT ... [VITE_FROM dir] [PORT n])
#
# With WINDOW (an executable built with quorin_build_mode(... MODE debug)) instead of BRIDGE, the
# page is shown in the application's own debug window (QUORIN_DEV_URL), started again after each
# rebuild of WINDOW.
#
# `cmake --build build --target dev` builds BRIDGE (an executable built with
# quorin_build_mode(... MODE bridge)), then runs it together with the Vite dev server of the page
# in ROOT, through quorin_dev.mjs and its quorinBridge() plugin (share/quorin): the bridge client
# loaded first, /quorin/ proxied to the backend, both addresses printed, the backend restarted
# whenever BRIDGE is rebuilt (build it from another terminal), both stopped by Ctrl-C. Vite comes
# from the node_modules of VITE_FROM (or QUORIN_VITE_FROM when the target runs; default ROOT); PORT and HOST are the dev server's, ADDRESS
# the backend's (QUORIN_BRIDGE_ADDRESS, default 127.0.0.1:34115).

if(DEFINED QUORIN_DATA_DIR)
  set(QUORIN_DEV_SCRIPT "${QUORIN_DATA_DIR}/quorin_dev.mjs")
else()
  set(QUORIN_DEV_SCRIPT "${CMAKE_CURRENT_LIST_DIR}/../quorin/assets/quorin_dev.mjs")
endif()
get_filename_component(QUORIN_DEV_SCRIPT "${QUORIN_DEV_SCRIPT}" ABSOLUTE)

function(quorin_dev_target)
  cmake_parse_arguments(PARSE_ARGV 0 arg "" "NAME;BRIDGE;WINDOW;ROOT;VITE_FROM;PORT;HOST;ADDRESS" "")
  foreach(required IN ITEMS NAME ROOT)
    if(NOT arg_${required})
      message(FATAL_ERROR "quorin_dev_target: ${required} is required")
    endif()
  endforeach()
  if((arg_BRIDGE AND arg_WINDOW) OR (NOT arg_BRIDGE AND NOT arg_WINDOW))
    message(FATAL_ERROR "quorin_dev_target: give BRIDGE or WINDOW")
  endif()
  if(arg_WINDOW)
    set(run ${arg_WINDOW})
    set(run_flag --window)
  else()
    set(run ${arg_BRIDGE})
    set(run_flag --backend)
  endif()
  find_program(QUORIN_NODE node)
  if(NOT QUORIN_NODE)
    # Only the loop needs Node.js: the application still configures and builds without it.
    add_custom_target(${arg_NAME} COMMAND "${CMAKE_COMMAND}" -E echo "${arg_NAME}: node not found (install Node.js)"
      COMMAND "${CMAKE_COMMAND}" -E false VERBATIM)
    return()
  endif()
  get_filename_component(root "${arg_ROOT}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
  set(options ${run_flag} "$<TARGET_FILE:${run}>" --root "${root}")
  if(arg_VITE_FROM)
    get_filename_component(vite_from "${arg_VITE_FROM}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
    list(APPEND options --vite-from "${vite_from}")
  endif()
  foreach(pass IN ITEMS PORT HOST ADDRESS)
    if(arg_${pass})
      string(TOLOWER "${pass}" flag)
      list(APPEND options "--${flag}" "${arg_${pass}}")
    endif()
  endforeach()
  add_custom_target(${arg_NAME}
    COMMAND "${QUORIN_NODE}" "${QUORIN_DEV_SCRIPT}" ${options}
    DEPENDS ${run}
    WORKING_DIRECTORY "${root}"
    COMMENT "Development loop: ${run} and the dev server of ${root} (Ctrl-C stops both)"
    USES_TERMINAL
    VERBATIM)
endfunction()
