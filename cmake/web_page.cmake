# The web page: build-web/ holds index.html, kessaria.js, kessaria.wasm and kessaria.data, which
# carries res.rsf (res/ packed and compressed by a host build of the rsf tool).
set(KESSARIA_RSF_TOOL "" CACHE FILEPATH "The rsf tool of a desktop build, which packs res/")
if(NOT EXISTS "${KESSARIA_RSF_TOOL}")
  message(FATAL_ERROR "KESSARIA_RSF_TOOL must name the rsf tool of a desktop build")
endif()
set(_web "${CMAKE_SOURCE_DIR}/src/platform/web")
set(_rsf "${CMAKE_BINARY_DIR}/res.rsf")

file(GLOB_RECURSE _res CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/res/*)
add_custom_command(OUTPUT ${_rsf}
  COMMAND ${KESSARIA_RSF_TOOL} pack ${CMAKE_SOURCE_DIR}/res ${_rsf}
  DEPENDS ${_res} ${KESSARIA_RSF_TOOL}
  COMMENT "Packing res/ into res.rsf for the page"
  VERBATIM)
add_custom_target(web_res_rsf DEPENDS ${_rsf})
add_dependencies(kessaria web_res_rsf)

set_target_properties(kessaria PROPERTIES SUFFIX ".js")
# Asked for by the page and its test only, so linked into the program itself.
target_sources(kessaria PRIVATE ${_web}/audio_probe_web.cpp)
target_link_libraries(kessaria PRIVATE PkgConfig::SDL2_MIXER)
target_link_options(kessaria PRIVATE
  # The game's blocking loops stay; Asyncify hands control back to the browser while they wait.
  -sASYNCIFY -sASYNCIFY_STACK_SIZE=16384
  # Optimised for size: the page, script, wasm and data are meant to stay within 4 MB.
  -Os
  -sALLOW_MEMORY_GROWTH=1
  -sEXIT_RUNTIME=1
  -sENVIRONMENT=web
  # SDL 2.26's audio calls these from JavaScript without declaring them (listed in a file, as
  # their names start with $).
  -sDEFAULT_LIBRARY_FUNCS_TO_INCLUDE=@${_web}/sdl_library_funcs.txt
  -sEXPORTED_RUNTIME_METHODS=FS
  -lidbfs.js
  --pre-js ${_web}/storage.js
  --preload-file ${_rsf}@/res.rsf)
set_property(TARGET kessaria APPEND PROPERTY LINK_DEPENDS ${_web}/storage.js ${_rsf})

configure_file(${_web}/index.html ${CMAKE_BINARY_DIR}/index.html COPYONLY)
