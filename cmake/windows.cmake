# Windows: kessaria.exe as a window program with its resources (icon group 102, version
# information, manifest), and what a player downloads: a zip to unpack anywhere and an installer.
# `cmake --build <dir> --target packages` writes both into <dir>/packages.
set(KESSARIA_VERSION_COMMAS "${PROJECT_VERSION_MAJOR},${PROJECT_VERSION_MINOR},${PROJECT_VERSION_PATCH},0")
set(KESSARIA_VERSION_QUAD "${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}.${PROJECT_VERSION_PATCH}.0")
set(KESSARIA_ICON ${CMAKE_SOURCE_DIR}/dist/windows/kessaria.ico)
set(KESSARIA_MANIFEST ${CMAKE_BINARY_DIR}/dist/windows/kessaria.manifest)
configure_file(${CMAKE_SOURCE_DIR}/dist/windows/kessaria.manifest.in ${KESSARIA_MANIFEST} @ONLY)
configure_file(${CMAKE_SOURCE_DIR}/dist/windows/kessaria.rc.in
               ${CMAKE_BINARY_DIR}/dist/windows/kessaria.rc @ONLY)
target_sources(kessaria PRIVATE ${CMAKE_BINARY_DIR}/dist/windows/kessaria.rc)
set_property(SOURCE ${CMAKE_BINARY_DIR}/dist/windows/kessaria.rc APPEND PROPERTY OBJECT_DEPENDS
             ${KESSARIA_ICON} ${KESSARIA_MANIFEST})
set_target_properties(kessaria PROPERTIES WIN32_EXECUTABLE ON)

# The unpacked game: the program, its data, a README with the controls, the licences. It runs
# from the folder it is in, where it also keeps config.ini and hisc.sav.
install(TARGETS kessaria RUNTIME DESTINATION .)
install(DIRECTORY ${CMAKE_SOURCE_DIR}/res/ DESTINATION res)
configure_file(${CMAKE_SOURCE_DIR}/dist/windows/README.txt ${CMAKE_BINARY_DIR}/dist/windows/README.txt
               @ONLY NEWLINE_STYLE CRLF)
install(FILES ${CMAKE_BINARY_DIR}/dist/windows/README.txt DESTINATION .)
# The game's own licences (code under MIT, art, sounds and music under CC BY 4.0), with Windows
# line breaks so Notepad shows them right.
foreach(licence LICENSE LICENSE-ART)
  configure_file(${CMAKE_SOURCE_DIR}/${licence} ${CMAKE_BINARY_DIR}/dist/windows/${licence}.txt
                 @ONLY NEWLINE_STYLE CRLF)
  install(FILES ${CMAKE_BINARY_DIR}/dist/windows/${licence}.txt DESTINATION .)
endforeach()
if(KESSARIA_DEPS_PREFIX AND EXISTS ${KESSARIA_DEPS_PREFIX}/share/licenses)
  install(DIRECTORY ${KESSARIA_DEPS_PREFIX}/share/licenses/ DESTINATION licences)
endif()

find_program(KESSARIA_MAKENSIS makensis)
set(KESSARIA_PACKAGE_NAME kessaria-${PROJECT_VERSION}-win64)
set(KESSARIA_STAGE ${CMAKE_BINARY_DIR}/stage/${KESSARIA_PACKAGE_NAME})
set(KESSARIA_PACKAGES ${CMAKE_BINARY_DIR}/packages)
if(KESSARIA_MAKENSIS)
  add_custom_target(packages
    COMMAND ${CMAKE_COMMAND} -E rm -rf ${CMAKE_BINARY_DIR}/stage
    COMMAND ${CMAKE_COMMAND} --install ${CMAKE_BINARY_DIR} --prefix ${KESSARIA_STAGE}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${KESSARIA_PACKAGES}
    COMMAND ${CMAKE_COMMAND} -E chdir ${CMAKE_BINARY_DIR}/stage
            ${CMAKE_COMMAND} -E tar cf ${KESSARIA_PACKAGES}/${KESSARIA_PACKAGE_NAME}.zip --format=zip
            ${KESSARIA_PACKAGE_NAME}
    COMMAND ${KESSARIA_MAKENSIS} -V2 -DVERSION=${PROJECT_VERSION} -DVERSION_QUAD=${KESSARIA_VERSION_QUAD}
            -DSTAGE=${KESSARIA_STAGE} -DICON=${KESSARIA_ICON}
            -DOUTFILE=${KESSARIA_PACKAGES}/kessaria-${PROJECT_VERSION}-setup.exe
            ${CMAKE_SOURCE_DIR}/dist/windows/kessaria.nsi
    DEPENDS kessaria
    COMMENT "Packing ${KESSARIA_PACKAGE_NAME}.zip and kessaria-${PROJECT_VERSION}-setup.exe"
    VERBATIM)
  if(KESSARIA_TESTS)
    # Needs the packages built first (make windows-test does) and runs under tools/windows/wine-ctest.sh.
    add_test(NAME windows_installer
             COMMAND sh ${CMAKE_SOURCE_DIR}/tools/windows/check-installer.sh
                     ${KESSARIA_PACKAGES}/kessaria-${PROJECT_VERSION}-setup.exe)
    # The real program from the zip under wine in Xvfb (its own wine prefix and server).
    add_test(NAME windows_game_in_xvfb
             COMMAND sh ${CMAKE_SOURCE_DIR}/tools/windows/e2e-wine.sh
                     ${KESSARIA_PACKAGES}/${KESSARIA_PACKAGE_NAME}.zip)
    set_tests_properties(windows_game_in_xvfb PROPERTIES TIMEOUT 300 RESOURCE_LOCK wine_e2e)
  endif()
endif()
