# Where the game goes on `cmake --install`, laid out as a desktop expects (the binary, its
# content, the menu entry, icons, AppStream metadata, the manual page), and the Debian
# package CPack makes of the same tree: `cpack -G DEB` in the build folder.
include(GNUInstallDirs)

set(ORCHARD_APP_ID com.quenbrook.orchardtiles)
# The day PROJECT_VERSION was released: the metainfo, the manual page and the Debian
# changelog name it. A new version moves both.
set(ORCHARD_RELEASE_DATE 2026-12-24)
set(ORCHARD_HOMEPAGE "https://play.google.com/store/apps/details?id=com.quenbrook.orchardtiles"
  CACHE STRING "The game's page, for the package and its AppStream metadata")
set(ORCHARD_SCREENSHOT_URL "https://example.org/orchard-tiles/menu-720x1280-en.png"
  CACHE STRING "Where docs/images/screens/menu-720x1280-en.png is published, for AppStream")
set(ORCHARD_PACKAGE_MAINTAINER "Orchard Tiles makers <orchard-tiles@example.org>"
  CACHE STRING "The Debian package's maintainer, as Name <address>")

set(ORCHARD_CONTENT_DESTINATION "${CMAKE_INSTALL_DATADIR}/orchard-tiles")
set(ORCHARD_DOC_DESTINATION "${CMAKE_INSTALL_DATADIR}/doc/orchard-tiles")
set(packaging "${CMAKE_SOURCE_DIR}/packaging")
set(generated "${CMAKE_BINARY_DIR}/packaging")

# The game looks for its content from its own folder, by the path between the two, so the
# installed tree works wherever its prefix is moved.
file(RELATIVE_PATH content_from_binary "${CMAKE_INSTALL_FULL_BINDIR}"
  "${CMAKE_INSTALL_FULL_DATADIR}/orchard-tiles")
target_compile_definitions(desktop_shell PRIVATE
  ORCHARD_INSTALLED_CONTENT="${content_from_binary}")
# In the build folder the same lookup (the folder "assets" beside the binary) reaches the
# source tree's content, so the build runs as it is, with no path of its own inside.
if(NOT CMAKE_BINARY_DIR STREQUAL CMAKE_SOURCE_DIR AND NOT IS_DIRECTORY "${CMAKE_BINARY_DIR}/assets")
  file(CREATE_LINK "${ORCHARD_ASSET_DIR}" "${CMAKE_BINARY_DIR}/assets" SYMBOLIC)
endif()

# The RFC 2822 form of the release day, which the Debian changelog wants.
string(REGEX MATCH "^([0-9]+)-([0-9]+)-([0-9]+)$" release_day "${ORCHARD_RELEASE_DATE}")
math(EXPR year "${CMAKE_MATCH_1}")
math(EXPR month "${CMAKE_MATCH_2}")
math(EXPR day "${CMAKE_MATCH_3}")
set(month_shift 0 3 2 5 0 3 5 1 4 6 2 4)
math(EXPR index "${month} - 1")
list(GET month_shift ${index} shift)
set(y ${year})
if(month LESS 3)
  math(EXPR y "${y} - 1")
endif()
math(EXPR weekday "(${y} + ${y} / 4 - ${y} / 100 + ${y} / 400 + ${shift} + ${day}) % 7")
set(weekdays Sun Mon Tue Wed Thu Fri Sat)
set(months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
list(GET weekdays ${weekday} weekday_name)
list(GET months ${index} month_name)
set(ORCHARD_RELEASE_DATE_RFC2822 "${weekday_name}, ${day} ${month_name} ${year} 00:00:00 +0000")

configure_file("${packaging}/${ORCHARD_APP_ID}.metainfo.xml.in"
  "${generated}/${ORCHARD_APP_ID}.metainfo.xml" @ONLY)
configure_file("${packaging}/orchard-tiles.6.in" "${generated}/orchard-tiles.6" @ONLY)
configure_file("${packaging}/changelog.in" "${generated}/changelog" @ONLY)
# One copyright file: ours, then the content's own list of third-party sources.
configure_file("${packaging}/copyright.in" "${generated}/copyright.head" @ONLY)
file(READ "${generated}/copyright.head" copyright_head)
file(READ "${ORCHARD_ASSET_DIR}/LICENSES.md" content_sources)
file(CONFIGURE OUTPUT "${generated}/copyright" CONTENT "${copyright_head}${content_sources}" @ONLY)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${ORCHARD_ASSET_DIR}/LICENSES.md")

# Debian wants the manual page and the changelog compressed, without a name or time
# inside so that the same sources give the same package.
find_program(ORCHARD_GZIP gzip)
set(man_page "${generated}/orchard-tiles.6")
set(changelog "${generated}/changelog")
if(ORCHARD_GZIP)
  foreach(file IN ITEMS man_page changelog)
    add_custom_command(OUTPUT "${${file}}.gz"
      COMMAND "${ORCHARD_GZIP}" -9nkf "${${file}}"
      DEPENDS "${${file}}" VERBATIM)
    set(${file} "${${file}}.gz")
  endforeach()
  add_custom_target(orchard_compressed_docs ALL DEPENDS "${man_page}" "${changelog}")
endif()

install(TARGETS orchard-tiles RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}")
# The notes for the content's makers stay behind: the copyright file carries the list of
# third-party sources.
install(DIRECTORY "${ORCHARD_ASSET_DIR}/" DESTINATION "${ORCHARD_CONTENT_DESTINATION}"
  PATTERN LICENSES.md EXCLUDE PATTERN README.md EXCLUDE)
install(FILES "${packaging}/${ORCHARD_APP_ID}.desktop"
  DESTINATION "${CMAKE_INSTALL_DATADIR}/applications")
install(DIRECTORY "${packaging}/icons/hicolor" DESTINATION "${CMAKE_INSTALL_DATADIR}/icons")
install(FILES "${generated}/${ORCHARD_APP_ID}.metainfo.xml"
  DESTINATION "${CMAKE_INSTALL_DATADIR}/metainfo")
install(FILES "${man_page}" DESTINATION "${CMAKE_INSTALL_MANDIR}/man6")
install(FILES "${generated}/copyright" "${changelog}" DESTINATION "${ORCHARD_DOC_DESTINATION}")

# The package: `cpack -G DEB` in a build configured with -DCMAKE_INSTALL_BINDIR=games, as
# Debian keeps games in /usr/games (lintian refuses a games package without). Its
# dependencies are those of the libraries the binary links, as
# dpkg-shlibdeps finds them; fonts are data it draws with, so only recommended.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME orchard-tiles)
set(CPACK_PACKAGE_VENDOR Quenbrook)
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_CONTACT "${ORCHARD_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "stacked-tile matching puzzle")
set(CPACK_PACKAGE_DESCRIPTION
  "Each stage of Orchard Tiles is a pile of picture tiles, some set half a
cell off the grid. A tile can be picked when nothing of the layer above
covers it and its left or right side is open, and two free tiles with the
same picture leave the board. Clear every stage of a level before the clock
runs out, earn up to three stars, chain pairs for combos, and use the
refresh, bomb and mirror props when the pile gets stuck. In English and
Chinese.")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${ORCHARD_HOMEPAGE}")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-dejavu-core, fonts-noto-cjk")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
include(CPack)
