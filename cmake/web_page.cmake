# The web page: build-web/page/ holds the page's files and nothing else, ready to upload:
# index.html, kessaria.js, kessaria.wasm, kessaria.data (the title's files, which the program
# waits for), kessaria-later.data (the rest of res/ but the music, fetched once the title runs),
# kessaria-music.data (the page's own smaller music in place of res/bgm, fetched after it), the
# manifest, its icons, the service worker, and a brotli and a gzip twin beside each file that
# they make smaller.
# Included by the program's room, where the target kessaria is made.
set(_web "${CMAKE_SOURCE_DIR}/src/platform/page")
set(_page "${CMAKE_BINARY_DIR}/page")
find_package(Python3 REQUIRED COMPONENTS Interpreter)

# The files of res/ that the title of a first visit opens (title.cpp: the first frame's pictures,
# the how-to page and the two sounds it loads during its fade-in; the best's digits and caption of
# a later visit; the window's icon), with the touch screen's own first frame and how-to page:
# these come with the program. The second mode's picture and hints, shown only once a best
# reaches 1000, come with the rest.
set(_title_files img/title_bg.png img/title_first.png img/howto.png img/title_first_touch.png
    img/howto_touch.png img/title_hiscore.png img/text/score_number.png se/start.wav se/change.wav
    icon/kessaria-48.png)
file(GLOB_RECURSE _res RELATIVE ${CMAKE_SOURCE_DIR}/res CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/res/*)
set(_title_preloads)
set(_title_sources)
foreach(_file ${_title_files})
  if(NOT EXISTS ${CMAKE_SOURCE_DIR}/res/${_file})
    message(FATAL_ERROR "the title's file res/${_file} is missing")
  endif()
  list(APPEND _title_preloads "SHELL:--preload-file ${CMAKE_SOURCE_DIR}/res/${_file}@/res/${_file}")
  list(APPEND _title_sources ${CMAKE_SOURCE_DIR}/res/${_file})
endforeach()
set(_later_pairs)
set(_later_sources)
foreach(_file ${_res})
  if(_file IN_LIST _title_files OR _file MATCHES "^bgm/")
    continue()
  endif()
  list(APPEND _later_pairs "res/${_file}=${CMAKE_SOURCE_DIR}/res/${_file}")
  list(APPEND _later_sources ${CMAKE_SOURCE_DIR}/res/${_file})
endforeach()
set(_later_names "${CMAKE_BINARY_DIR}/later_names.js")
add_custom_command(OUTPUT ${_page}/kessaria-later.data ${_later_names}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${_page}
  COMMAND Python3::Interpreter ${CMAKE_SOURCE_DIR}/tools/web/page-later.py
          ${_page}/kessaria-later.data ${_later_names} ${_later_pairs}
  DEPENDS ${_later_sources} ${CMAKE_SOURCE_DIR}/tools/web/page-later.py
  COMMENT "Packing the files the page fetches after the title"
  VERBATIM)
# The music, the page's own smaller copy in place of res/bgm, in a pack of its own fetched after
# the first: a game starts without it, and its music starts once the pack is in.
set(_music_pairs)
set(_music_sources)
file(GLOB _web_music CONFIGURE_DEPENDS ${_web}/bgm/*.mp3)
foreach(_music ${_web_music})
  get_filename_component(_name ${_music} NAME)
  list(APPEND _music_pairs "res/bgm/${_name}=${_music}")
  list(APPEND _music_sources ${_music})
endforeach()
set(_music_names "${CMAKE_BINARY_DIR}/music_names.js")
add_custom_command(OUTPUT ${_page}/kessaria-music.data ${_music_names}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${_page}
  COMMAND Python3::Interpreter ${CMAKE_SOURCE_DIR}/tools/web/page-later.py --unawaited
          ${_page}/kessaria-music.data ${_music_names} ${_music_pairs}
  DEPENDS ${_music_sources} ${CMAKE_SOURCE_DIR}/tools/web/page-later.py
  COMMENT "Packing the page's music"
  VERBATIM)
add_custom_target(web_later_files DEPENDS ${_page}/kessaria-later.data ${_later_names}
                                          ${_page}/kessaria-music.data ${_music_names})
add_dependencies(kessaria web_later_files)

# What both links of the game need. SDL 2.26's audio calls the listed functions from JavaScript
# without declaring them (listed in a file, as their names start with $).
set(_common_link_options
  -sALLOW_MEMORY_GROWTH=1
  -sEXIT_RUNTIME=1
  -sENVIRONMENT=web
  -sDEFAULT_LIBRARY_FUNCS_TO_INCLUDE=@${_web}/sdl_library_funcs.txt
  -sEXPORTED_RUNTIME_METHODS=FS
  # The small allocator: the game allocates at loading, not while it runs.
  -sMALLOC=emmalloc
  -lidbfs.js)

# Asyncify instruments only the functions that can reach a wait (the list is worked out from
# links of the same objects that keep the function names and have no Asyncify: the calls as
# written, and the functions left once optimised), not every function an indirect call might
# reach.
set(_probe ${CMAKE_SOURCE_DIR}/src/platform/sound/sound_probe_web.cpp)
add_executable(kessaria-calls ${CMAKE_SOURCE_DIR}/src/app/main.cpp ${_probe})
add_executable(kessaria-optimised ${CMAKE_SOURCE_DIR}/src/app/main.cpp ${_probe})
foreach(_target kessaria-calls kessaria-optimised)
  target_link_libraries(${_target} PRIVATE kessaria_app PkgConfig::SDL2_MIXER)
  set_target_properties(${_target} PROPERTIES SUFFIX ".js")
endforeach()
target_link_options(kessaria-calls PRIVATE ${_common_link_options} -O0 --profiling-funcs)
target_link_options(kessaria-optimised PRIVATE ${_common_link_options} -Os --profiling-funcs)
set(_asyncify_only "${CMAKE_BINARY_DIR}/asyncify-only.txt")
add_custom_command(OUTPUT ${_asyncify_only}
  COMMAND Python3::Interpreter ${CMAKE_SOURCE_DIR}/tools/web/asyncify-only.py
          $<TARGET_FILE_DIR:kessaria-calls>/kessaria-calls.wasm
          $<TARGET_FILE_DIR:kessaria-optimised>/kessaria-optimised.wasm ${_asyncify_only}
  DEPENDS kessaria-calls kessaria-optimised ${CMAKE_SOURCE_DIR}/tools/web/asyncify-only.py
  COMMENT "Listing the functions Asyncify instruments"
  VERBATIM)
add_custom_target(web_asyncify_only DEPENDS ${_asyncify_only})
add_dependencies(kessaria web_asyncify_only)

# The names the list matches are needed while linking only: the wasm loses them afterwards.
find_program(KESSARIA_WASM_OBJCOPY NAMES llvm-objcopy-14 llvm-objcopy REQUIRED)

set_target_properties(kessaria PROPERTIES SUFFIX ".js" RUNTIME_OUTPUT_DIRECTORY ${_page})
# Asked for by the page and its test only, so linked into the program itself.
target_sources(kessaria PRIVATE ${CMAKE_SOURCE_DIR}/src/platform/sound/sound_probe_web.cpp)
target_link_libraries(kessaria PRIVATE PkgConfig::SDL2_MIXER)
target_link_options(kessaria PRIVATE
  ${_common_link_options}
  # The game's blocking loops stay; Asyncify hands control back to the browser while they wait.
  -sASYNCIFY -sASYNCIFY_STACK_SIZE=16384 -sASYNCIFY_ONLY=@${_asyncify_only} --profiling-funcs
  # Optimised for size: the page, script, wasm and data are meant to stay within 4 MB.
  -Os
  "SHELL:--pre-js ${_web}/storage.js"
  "SHELL:--pre-js ${_web}/page_app.js"
  "SHELL:--pre-js ${_web}/board.js"
  "SHELL:--pre-js ${_web}/watch.js"
  "SHELL:--pre-js ${_later_names}"
  "SHELL:--pre-js ${_music_names}"
  "SHELL:--pre-js ${_web}/later_files.js"
  ${_title_preloads})
add_custom_command(TARGET kessaria POST_BUILD
  COMMAND ${KESSARIA_WASM_OBJCOPY} --remove-section=name $<TARGET_FILE_DIR:kessaria>/kessaria.wasm
  VERBATIM)
set_property(TARGET kessaria APPEND PROPERTY LINK_DEPENDS ${_web}/storage.js ${_web}/page_app.js
  ${_web}/board.js ${_web}/watch.js ${_later_names} ${_music_names} ${_web}/later_files.js
  ${_title_sources} ${_asyncify_only})
# A name in the list that the link does not find fails the link, naming it.
set_target_properties(kessaria PROPERTIES
  CXX_LINKER_LAUNCHER ${CMAKE_SOURCE_DIR}/tools/web/asyncify-link.sh)

# The page's own files beside the program's, then the service worker, which lists them all with
# their hashes (make web builds web_page).
set(_page_sources index.html touch.js manifest.json kessaria-192.png kessaria-512.png)
set(_page_copies)
foreach(_file ${_page_sources})
  add_custom_command(OUTPUT ${_page}/${_file}
    COMMAND ${CMAKE_COMMAND} -E copy ${_web}/${_file} ${_page}/${_file}
    DEPENDS ${_web}/${_file}
    VERBATIM)
  list(APPEND _page_copies ${_page}/${_file})
endforeach()
add_custom_command(OUTPUT ${_page}/sw.js
  COMMAND Python3::Interpreter ${CMAKE_SOURCE_DIR}/tools/web/page-worker.py ${_web}/sw.js.in ${_page}
          ${_page_sources} kessaria.js kessaria.wasm kessaria.data kessaria-later.data
          kessaria-music.data
  DEPENDS kessaria ${_page_copies} ${_web}/sw.js.in ${_page}/kessaria-later.data
          ${_page}/kessaria-music.data
          ${CMAKE_SOURCE_DIR}/tools/web/page-worker.py
  COMMENT "Writing the page's service worker"
  VERBATIM)
# Then the compressed twins of every file, the worker's too.
set(_twins_stamp "${CMAKE_BINARY_DIR}/page-twins.stamp")
add_custom_command(OUTPUT ${_twins_stamp}
  COMMAND Python3::Interpreter ${CMAKE_SOURCE_DIR}/tools/web/page-twins.py ${_page}
          ${_page_sources} kessaria.js kessaria.wasm kessaria.data kessaria-later.data
          kessaria-music.data sw.js
  COMMAND ${CMAKE_COMMAND} -E touch ${_twins_stamp}
  DEPENDS ${_page}/sw.js ${CMAKE_SOURCE_DIR}/tools/web/page-twins.py
  COMMENT "Writing the page's compressed twins"
  VERBATIM)
add_custom_target(web_page ALL DEPENDS ${_twins_stamp})
