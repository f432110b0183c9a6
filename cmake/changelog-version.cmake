# The version is written once, in project() of the top CMakeLists.txt; the Debian changelog's top
# entry must be for that version, so a release cannot ship a package whose changelog lags.
# Included by package-deb.cmake, or run alone (its test plants a changelog that lags):
#   cmake -DCHANGELOG=dist/debian/changelog -DVERSION=1.0.0 -P cmake/changelog-version.cmake

# Stops with an error unless the first line of <changelog> is the entry for <version>.
function(kessaria_check_changelog_version changelog version)
  file(STRINGS "${changelog}" top LIMIT_COUNT 1)
  if(NOT top MATCHES "^kessaria \\(([^)]+)\\) ")
    message(FATAL_ERROR "${changelog}: the first line is not a changelog entry: ${top}")
  endif()
  if(NOT CMAKE_MATCH_1 STREQUAL version)
    message(FATAL_ERROR "The Debian changelog lags: its top entry is ${CMAKE_MATCH_1}, the project "
                        "is ${version}. Add an entry for ${version} to ${changelog}.")
  endif()
endfunction()

if(CMAKE_SCRIPT_MODE_FILE)
  kessaria_check_changelog_version("${CHANGELOG}" "${VERSION}")
endif()
