# Installation for a desktop: the game behind a launcher, its data, icons, menu entry, metainfo.
# Windows has its own layout and packages.
if(WIN32)
  include(${CMAKE_CURRENT_LIST_DIR}/windows.cmake)
  return()
endif()
include(GNUInstallDirs)

set(KESSARIA_LIBEXEC_DIR ${CMAKE_INSTALL_LIBEXECDIR}/kessaria)
set(KESSARIA_DATA_DIR ${CMAKE_INSTALL_DATADIR}/kessaria)

# The real program; players start it through the launcher, which picks the working folder.
install(TARGETS kessaria RUNTIME DESTINATION ${KESSARIA_LIBEXEC_DIR})
install(DIRECTORY ${CMAKE_SOURCE_DIR}/res/ DESTINATION ${KESSARIA_DATA_DIR}/res)

# The launcher finds the data and the program relative to its own place, so the installed tree
# can be moved as a whole.
file(RELATIVE_PATH KESSARIA_BIN_TO_PREFIX /prefix/${CMAKE_INSTALL_BINDIR} /prefix)
if(KESSARIA_BIN_TO_PREFIX STREQUAL "")
  set(KESSARIA_BIN_TO_PREFIX .)
endif()
configure_file(${CMAKE_SOURCE_DIR}/dist/kessaria.in ${CMAKE_BINARY_DIR}/dist/kessaria @ONLY)
install(PROGRAMS ${CMAKE_BINARY_DIR}/dist/kessaria DESTINATION ${CMAKE_INSTALL_BINDIR})

foreach(size 16 32 48)
  install(FILES ${CMAKE_SOURCE_DIR}/res/icon/kessaria-${size}.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
          RENAME kessaria.png)
endforeach()
install(FILES ${CMAKE_SOURCE_DIR}/dist/kessaria.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${CMAKE_SOURCE_DIR}/dist/io.github.kessaria.Kessaria.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# The licences (code under MIT, art, sounds and music under CC BY 4.0) and the README.
install(FILES ${CMAKE_SOURCE_DIR}/LICENSE ${CMAKE_SOURCE_DIR}/LICENSE-ART
              ${CMAKE_SOURCE_DIR}/README.md
        DESTINATION ${CMAKE_INSTALL_DOCDIR})

include(${CMAKE_CURRENT_LIST_DIR}/package-deb.cmake)
