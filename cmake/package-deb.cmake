# The Debian package (`cpack -G DEB` in the build folder, or `make deb`): what `cmake --install`
# installs, under /usr, with a changelog and copyright file, dependencies found by shlibdeps.
# Debian keeps games' programs in /usr/games: tools/deb/make-deb.sh sets CMAKE_INSTALL_BINDIR.
set(KESSARIA_DOC_DIR ${CMAKE_INSTALL_DATADIR}/doc/kessaria)
install(FILES ${CMAKE_SOURCE_DIR}/dist/debian/copyright DESTINATION ${KESSARIA_DOC_DIR})
include(${CMAKE_CURRENT_LIST_DIR}/changelog-version.cmake)
kessaria_check_changelog_version(${CMAKE_SOURCE_DIR}/dist/debian/changelog ${PROJECT_VERSION})
# Debian wants the changelog compressed, reproducibly (no name, no time stamp).
set(KESSARIA_CHANGELOG_GZ ${CMAKE_BINARY_DIR}/dist/changelog.gz)
add_custom_command(OUTPUT ${KESSARIA_CHANGELOG_GZ}
  COMMAND gzip -9nc ${CMAKE_SOURCE_DIR}/dist/debian/changelog > ${KESSARIA_CHANGELOG_GZ}
  DEPENDS ${CMAKE_SOURCE_DIR}/dist/debian/changelog
  VERBATIM)
add_custom_target(kessaria_changelog ALL DEPENDS ${KESSARIA_CHANGELOG_GZ})
install(FILES ${KESSARIA_CHANGELOG_GZ} DESTINATION ${KESSARIA_DOC_DIR})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kessaria)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Kessaria developers")
set(KESSARIA_MAINTAINER "Kessaria developers <kessaria-dev@example.org>"
    CACHE STRING "Maintainer named in the Debian package")
set(CPACK_PACKAGE_CONTACT ${KESSARIA_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "arcade game: bounce the jumpers to safety")
set(CPACK_PACKAGE_DESCRIPTION
    "A small arcade game: two rescuers carry a stretcher along the street below\n"
    "a burning building and bounce the people who jump from it, three times each,\n"
    "into the rescue box. Stars open into crosses for bonus points or into skulls\n"
    "that must be let fall.")
string(JOIN "" CPACK_PACKAGE_DESCRIPTION ${CPACK_PACKAGE_DESCRIPTION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/packages)
include(CPack)
