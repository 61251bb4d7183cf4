# The client's layers, bottom first, each with the layers it links. A layer sees the headers
# of the layers it links and of everything below those, and nothing else; a test folder named
# after a layer links only that layer. CMakeLists.txt builds one static library per row, and
# CheckLayers.cmake holds every #include "X/..." of src/ and tests/ to the same table.
set(JC_LAYER_TABLE
  "base:"
  "win: base"
  "gdip: win"
  "skin: gdip"
  "shell: win"
  "settings: shell"          # the program's configuration: client.ini, the settings files, the registry
  "web: shell"
  "service: web settings"
  "app: service settings skin")

# Include folders that are no layer of their own, and the layer whose library holds their code.
set(JC_INCLUDE_HOME_assets base)  # the embedded pictures, generated at build time

# JC_LAYERS (bottom first) and JC_LINKS_<layer> from the table.
set(JC_LAYERS "")
foreach(row IN LISTS JC_LAYER_TABLE)
  string(REGEX MATCH "^([a-z]+):(.*)$" matched "${row}")
  if(NOT matched)
    message(FATAL_ERROR "Layer table: cannot read \"${row}\"")
  endif()
  set(layer "${CMAKE_MATCH_1}")
  string(STRIP "${CMAKE_MATCH_2}" links)
  separate_arguments(links UNIX_COMMAND "${links}")
  foreach(link IN LISTS links)
    # Every layer links only layers listed above it: the table is its own build order, and
    # there are no cycles.
    if(NOT link IN_LIST JC_LAYERS)
      message(FATAL_ERROR "Layer table: ${layer} links ${link}, which is not a layer listed above it")
    endif()
  endforeach()
  list(APPEND JC_LAYERS ${layer})
  set(JC_LINKS_${layer} ${links})
endforeach()

# out: the layers whose headers layer may include (itself and everything it links, directly or not).
function(jc_layer_reach layer out)
  set(reach ${layer})
  set(todo ${JC_LINKS_${layer}})
  while(todo)
    list(POP_FRONT todo next)
    if(NOT next IN_LIST reach)
      list(APPEND reach ${next})
      list(APPEND todo ${JC_LINKS_${next}})
    endif()
  endwhile()
  set(${out} ${reach} PARENT_SCOPE)
endfunction()
