# Installs the program as a desktop application (executable, desktop entry, AppStream metainfo,
# icons in the hicolor theme, a screenshot, the licences and the changelog) and builds the Debian
# package through CPack (`package`). cmake/Install.cmake and cmake/Uninstall.cmake install and
# remove it with a record of what was written.
include(GNUInstallDirs)
include("${CMAKE_CURRENT_LIST_DIR}/PackageDocs.cmake")

set(VELLUMAR_DATA_DIR "${CMAKE_SOURCE_DIR}/data")
set(VELLUMAR_MAINTAINER "Vellumar maintainers <maintainers@vellumar.org>")
vellumar_add_package_docs()

# A run from the build tree finds its icons beside the executable.
file(GLOB_RECURSE VELLUMAR_ICON_FILES CONFIGURE_DEPENDS "${VELLUMAR_DATA_DIR}/icons/hicolor/*")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${VELLUMAR_ICON_FILES})
file(REMOVE_RECURSE "${CMAKE_BINARY_DIR}/icons")
file(COPY "${VELLUMAR_DATA_DIR}/icons/hicolor" DESTINATION "${CMAKE_BINARY_DIR}/icons")

install(TARGETS vellumar RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}")
install(FILES "${VELLUMAR_DATA_DIR}/${VELLUMAR_APP_ID}.desktop"
        DESTINATION "${CMAKE_INSTALL_DATADIR}/applications")
install(FILES "${VELLUMAR_DATA_DIR}/${VELLUMAR_APP_ID}.metainfo.xml"
        DESTINATION "${CMAKE_INSTALL_DATADIR}/metainfo")
install(DIRECTORY "${VELLUMAR_DATA_DIR}/icons/hicolor" DESTINATION "${CMAKE_INSTALL_DATADIR}/icons")
install(FILES "${CMAKE_SOURCE_DIR}/docs/screenshot.png" RENAME main.png
        DESTINATION "${CMAKE_INSTALL_DATADIR}/vellumar/screenshots")
install(CODE "
  include(\"${CMAKE_SOURCE_DIR}/cmake/IconCache.cmake\")
  vellumar_refresh_icon_cache(\"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DATADIR}/icons/hicolor\")
")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vellumar)
set(CPACK_PACKAGE_VENDOR "Vellumar")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "offline editor for rich-text notes")
set(CPACK_PACKAGE_DESCRIPTION
    "Vellumar edits rich-text notes written with Markdown conventions.\n\
Each note is one file in the user's Documents folder; the program works\n\
without a network connection.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION editors)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${VELLUMAR_MAINTAINER}")
# Without a colour emoji font the welcome space's name and its table show empty boxes.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS fonts-noto-color-emoji)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# dpkg-shlibdeps derives the dependencies (WebKitGTK, GTK, Brotli, the C++ runtime) from the
# libraries the executable links.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
include(CPack)
