# The web build's libraries: static wasm builds of SDL2, SDL2_mixer, libpng and zlib made by
# tools/web/build-deps.sh, under the same target names that pkg-config gives the desktop build.
set(KESSARIA_WEB_DEPS "" CACHE PATH "Install prefix printed by tools/web/build-deps.sh")
if(NOT EXISTS "${KESSARIA_WEB_DEPS}/lib/libSDL2.a")
  message(FATAL_ERROR "KESSARIA_WEB_DEPS must name the prefix built by tools/web/build-deps.sh")
endif()

function(kessaria_web_library name)
  add_library(${name} INTERFACE IMPORTED)
  set_target_properties(${name} PROPERTIES
    INTERFACE_INCLUDE_DIRECTORIES "${KESSARIA_WEB_DEPS}/include;${KESSARIA_WEB_DEPS}/include/SDL2"
    INTERFACE_LINK_LIBRARIES "${ARGN}")
endfunction()

set(_lib "${KESSARIA_WEB_DEPS}/lib")
kessaria_web_library(PkgConfig::SDL2 "${_lib}/libSDL2.a")
kessaria_web_library(PkgConfig::SDL2_MIXER "${_lib}/libSDL2_mixer.a;PkgConfig::SDL2")
kessaria_web_library(PkgConfig::PNG "${_lib}/libpng16.a;${_lib}/libz.a")

# The web build's tests and benchmarks run under node and read the source tree as it stands. The
# wasm is carried inside the script: this Emscripten would fetch() a separate one by its path,
# which node's fetch does not take.
set(KESSARIA_NODE_LINK_OPTIONS
  -sENVIRONMENT=node -sNODERAWFS=1 -sALLOW_MEMORY_GROWTH=1 -sEXIT_RUNTIME=1 -sSINGLE_FILE=1)
