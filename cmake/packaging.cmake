# The packages people install, made by CPack (cpack in the build folder): on Linux a .deb of
# both programs, their manual pages and kbdtable's shell completions, its Depends line worked
# out from what the installed programs link to; on Windows a .zip of the two .exe files and a
# README written for the people who unpack it. Both are stripped, as cmake --install --strip
# leaves them.
set(CPACK_PACKAGE_NAME deadkeys)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
  "rewrites the dead-key table of the Spanish and Portuguese Windows keyboard layouts")
set(CPACK_PACKAGE_DESCRIPTION
  "deadkeys rewrites the composition table at the end of kbdsp.kbd or kbdpo.kbd from a ten-line
text file, so that the five dead keys can give any character. kbdtable shows, exports,
checks, prints and applies those tables, and tells how to type a character with one.")
set(DEADKEYS_PACKAGE_CONTACT "deadkeys maintainers" CACHE STRING
  "The maintainer the packages name")
set(CPACK_PACKAGE_CONTACT ${DEADKEYS_PACKAGE_CONTACT})
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR}/packages)

if(WIN32)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_PACKAGE_FILE_NAME deadkeys-${PROJECT_VERSION}-windows-x64)
  # The manual pages and completions serve no Windows user: one archive of the other parts.
  set(CPACK_ARCHIVE_COMPONENT_INSTALL ON)
  set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)
  set(CPACK_COMPONENTS_ALL programs windows_readme)
  # Unpacked, it is one folder of its own.
  set(CPACK_COMPONENT_INCLUDE_TOPLEVEL_DIRECTORY ON)
  # Notepad of every age shows CR LF line ends.
  configure_file(${PROJECT_SOURCE_DIR}/doc/windows-zip-readme.txt
    ${PROJECT_BINARY_DIR}/packaging/README.txt @ONLY NEWLINE_STYLE CRLF)
  install(FILES ${PROJECT_BINARY_DIR}/packaging/README.txt DESTINATION .
    COMPONENT windows_readme EXCLUDE_FROM_ALL)
else()
  set(CPACK_GENERATOR DEB)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SECTION utils)
  # Depends from dpkg-shlibdeps on the installed programs: empty for static ones.
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
endif()
include(CPack)
