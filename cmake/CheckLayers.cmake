# Fails when a source includes a layer it may not (the table in docs/architecture.md): run by the
# build, so that a wrong-way include stops it. Includes name a layer by their first folder
# ("mux/Mux.h"); a name without a folder is the including folder's own.
#   cmake -DROOT=<source tree> -P CheckLayers.cmake
cmake_minimum_required(VERSION 3.25)
if(NOT ROOT)
  message(FATAL_ERROR "CheckLayers: set ROOT")
endif()

set(below_io platform format rtav)
set(layer_src/format format rtav platform/Errors.h platform/Win32Exception.h)
set(layer_src/platform platform ${below_io})
set(layer_src/io io ${below_io})
set(layer_src/module module io quessa firnel ${below_io})
set(layer_src/ifo ifo io ${below_io})
set(layer_src/es es module io quessa firnel tolvane ${below_io})
set(layer_src/demux demux ${layer_src/es})
set(layer_src/mux mux demux ifo ${layer_src/es})
set(layer_src/repair repair ${layer_src/mux})
set(layer_src/api api repair ${layer_src/mux})
# The components stand on the format layer alone and link nothing of the library.
set(layer_components/tolvane format rtav)
set(layer_components/quessa format rtav)
set(layer_components/firnel format rtav)
# The tool is a host of the C interface; the checker an oracle with its own readers.
set(layer_tools/rtav format rtav)
set(layer_tools/vrocheck format platform/Errors.h platform/Win32Exception.h)

set(violations "")
foreach(layer src/format src/platform src/io src/module src/ifo src/es src/demux src/mux src/repair src/api
              components/tolvane components/quessa components/firnel tools/rtav tools/vrocheck)
  file(GLOB_RECURSE sources ${ROOT}/${layer}/*.h ${ROOT}/${layer}/*.cpp ${ROOT}/${layer}/*.c)
  foreach(source ${sources})
    file(STRINGS ${source} includes REGEX "^[ \t]*#[ \t]*include[ \t]+\"[^\"]+/")
    foreach(line ${includes})
      string(REGEX REPLACE "^[^\"]*\"([^\"]+)\".*$" "\\1" header "${line}")
      string(REGEX REPLACE "/.*$" "" folder "${header}")
      # A layer's own sides (platform/posix, platform/win32) are part of it.
      if(NOT folder IN_LIST layer_${layer} AND NOT header IN_LIST layer_${layer})
        file(RELATIVE_PATH where ${ROOT} ${source})
        list(JOIN layer_${layer} ", " allowed)
        list(APPEND violations "${where}: ${header} (${layer} may include ${allowed})")
      endif()
    endforeach()
  endforeach()
endforeach()
if(violations)
  list(JOIN violations "\n  " text)
  message(FATAL_ERROR "includes against the layers:\n  ${text}")
endif()
