# Installing and packaging.
#
# `cmake --install` lays Leafwright out as a Linux system program, so one install serves every
# user of the machine: the programs in bin/, their shared data in share/leafwright/ (found from
# the executable as ../share/leafwright, so the tree can be moved), and the menu entry, icons,
# AppStream metainfo, man pages and bash completion where the desktop and the shell look for
# them. Each user's projects live in the user's own data folder (src/base/DataFolders.h): no
# install writes, replaces or removes a Projects.ini.
#
# `cmake --build build --target package` (or `cpack` in the build folder) makes the Debian
# package leafwright_<version>_amd64.deb of the same build; scripts/package.sh makes it with
# Debian's hardening flags.
include(GNUInstallDirs)

# The release date of PROJECT_VERSION, for the metainfo, the man pages and the changelog.
set(LEAFWRIGHT_RELEASE_DATE 2026-12-15)
set(LEAFWRIGHT_RELEASE_DATE_RFC2822 "Tue, 15 Dec 2026 12:00:00 +0000")

set(LEAFWRIGHT_PACKAGING_SOURCE ${CMAKE_SOURCE_DIR}/packaging)
set(LEAFWRIGHT_PACKAGING_OUT ${CMAKE_BINARY_DIR}/packaging)
set(LEAFWRIGHT_APP_ID org.leafwright.Leafwright)

# The metainfo counts the templates and header logos the install ships; the globs run again on
# every build, so a file added or removed changes the counts of the next build.
file(GLOB LEAFWRIGHT_SHIPPED_TEMPLATES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/assets/Themes/*.html)
file(GLOB LEAFWRIGHT_SHIPPED_LOGOS CONFIGURE_DEPENDS
  ${CMAKE_SOURCE_DIR}/assets/Themes/Images/*.gif ${CMAKE_SOURCE_DIR}/assets/Themes/Images/*.jpg)
list(LENGTH LEAFWRIGHT_SHIPPED_TEMPLATES LEAFWRIGHT_TEMPLATE_COUNT)
list(LENGTH LEAFWRIGHT_SHIPPED_LOGOS LEAFWRIGHT_LOGO_COUNT)
configure_file(${LEAFWRIGHT_PACKAGING_SOURCE}/${LEAFWRIGHT_APP_ID}.metainfo.xml.in
  ${LEAFWRIGHT_PACKAGING_OUT}/${LEAFWRIGHT_APP_ID}.metainfo.xml @ONLY)
set(LEAFWRIGHT_COMPRESSED)
foreach(page leafwright.1 leafwright-cli.1 changelog)
  set(configured ${LEAFWRIGHT_PACKAGING_OUT}/${page})
  if(page STREQUAL "leafwright-cli.1")
    # Its KEYS section is the program's own table of keys, filled in once the program is built.
    set(configured ${LEAFWRIGHT_PACKAGING_OUT}/${page}.in)
    add_custom_command(OUTPUT ${LEAFWRIGHT_PACKAGING_OUT}/${page}
      COMMAND ${CMAKE_COMMAND} -DCLI=$<TARGET_FILE:leafwright-cli> -DIN=${configured}
        -DOUT=${LEAFWRIGHT_PACKAGING_OUT}/${page} -P ${CMAKE_SOURCE_DIR}/cmake/CliKeysInManPage.cmake
      DEPENDS leafwright-cli ${configured} ${CMAKE_SOURCE_DIR}/cmake/CliKeysInManPage.cmake
      VERBATIM)
  endif()
  configure_file(${LEAFWRIGHT_PACKAGING_SOURCE}/${page}.in ${configured} @ONLY)
  # -n leaves out the name and time stamp: the same bytes from every build.
  add_custom_command(OUTPUT ${LEAFWRIGHT_PACKAGING_OUT}/${page}.gz
    COMMAND gzip -9nkf ${LEAFWRIGHT_PACKAGING_OUT}/${page}
    DEPENDS ${LEAFWRIGHT_PACKAGING_OUT}/${page}
    VERBATIM)
  list(APPEND LEAFWRIGHT_COMPRESSED ${LEAFWRIGHT_PACKAGING_OUT}/${page}.gz)
endforeach()
add_custom_target(leafwright_packaging_files ALL DEPENDS ${LEAFWRIGHT_COMPRESSED})

set(LEAFWRIGHT_INSTALL_TARGETS leafwright-cli)
if(TARGET leafwright)
  list(PREPEND LEAFWRIGHT_INSTALL_TARGETS leafwright)
endif()
install(TARGETS ${LEAFWRIGHT_INSTALL_TARGETS} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

set(LEAFWRIGHT_SHARED ${CMAKE_INSTALL_DATADIR}/leafwright)
install(FILES ${CMAKE_SOURCE_DIR}/assets/RSS.INI DESTINATION ${LEAFWRIGHT_SHARED})
install(DIRECTORY ${CMAKE_SOURCE_DIR}/assets/Themes ${CMAKE_SOURCE_DIR}/assets/Sample
  DESTINATION ${LEAFWRIGHT_SHARED}
  FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)

install(FILES ${LEAFWRIGHT_PACKAGING_SOURCE}/${LEAFWRIGHT_APP_ID}.desktop
  DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${CMAKE_SOURCE_DIR}/assets/leafwright.svg
  DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps RENAME ${LEAFWRIGHT_APP_ID}.svg)
foreach(size 16 22 24 32 48 64 128 256)
  install(FILES ${LEAFWRIGHT_PACKAGING_SOURCE}/icons/${size}.png
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps RENAME ${LEAFWRIGHT_APP_ID}.png)
endforeach()
install(FILES ${LEAFWRIGHT_PACKAGING_OUT}/${LEAFWRIGHT_APP_ID}.metainfo.xml
  DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${LEAFWRIGHT_PACKAGING_OUT}/leafwright.1.gz ${LEAFWRIGHT_PACKAGING_OUT}/leafwright-cli.1.gz
  DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${LEAFWRIGHT_PACKAGING_SOURCE}/leafwright-cli.bash-completion
  DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions RENAME leafwright-cli)
install(FILES ${LEAFWRIGHT_PACKAGING_SOURCE}/copyright ${LEAFWRIGHT_PACKAGING_OUT}/changelog.gz
  DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/leafwright)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME leafwright)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The Leafwright developers")
# The project has no mail address or web site of its own yet: the package names none.
set(CPACK_PACKAGE_CONTACT "The Leafwright developers")
set(CPACK_RESOURCE_FILE_LICENSE ${CMAKE_SOURCE_DIR}/COPYING)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "turn long article text into a small static web site")
# The extended description; CPack puts the summary above it and indents every line.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Leafwright cuts a long text into pages of the size you choose, dresses every
page in an HTML template, links the pages with previous and next links and
writes an index page with a table of all pages. Content may be plain text or
word-processor documents, converted with LibreOffice. Projects are saved by
name and built again from the window or with leafwright-cli.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION web)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# Every dependency comes from the programs and the private modules (lib/leafwright), which name
# the libraries they use: the network module names libcurl, libxml2, libssh and libcrypto.
# cmake/DebianDepends.cmake finds them when cpack runs.
set(LEAFWRIGHT_ELF_FILES)
foreach(target ${LEAFWRIGHT_INSTALL_TARGETS} leafwright_net leafwright_webpreview)
  if(TARGET ${target})
    list(APPEND LEAFWRIGHT_ELF_FILES "$<TARGET_FILE:${target}>")
  endif()
endforeach()
file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/CPackDebianDepends.cmake CONTENT
  "set(LEAFWRIGHT_ELF_FILES \"${LEAFWRIGHT_ELF_FILES}\")\ninclude(${CMAKE_SOURCE_DIR}/cmake/DebianDepends.cmake)\n")
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_BINARY_DIR}/CPackDebianDepends.cmake)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS OFF)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS libreoffice-writer-nogui)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
include(CPack)
