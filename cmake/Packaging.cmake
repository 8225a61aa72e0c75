# A Debian package of whatever `cmake --install` puts in place: `cpack -G DEB` in the build folder.
set(CPACK_PACKAGE_NAME tessarine)
set(CPACK_PACKAGE_VENDOR "Velloran")
set(CPACK_PACKAGE_CONTACT "Tessarine developers <developers@tessarine.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Reader for digital comic books")
set(CPACK_PACKAGE_DESCRIPTION
  "A desktop reader for comic book archives (CBZ, CBR, CB7, CBT) and PDF files.\nIt shows pages one at a time or in spreads, fitted or zoomed, with a magnifier,\na thumbnail browser and searchable libraries, and makes comic covers for file\nmanagers.")
set(CPACK_PACKAGE_HOMEPAGE_URL "https://tessarine.example/")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The programs are stripped in the package; their debug information goes to
# tessarine-dbgsym (a .ddeb), found by build ID as Debian's debug packages are.
set(CPACK_DEBIAN_DEBUGINFO_PACKAGE ON)
set(CPACK_POST_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/DebugSymbolsPackageFix.cmake)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# Image plugins are loaded at run time, so no linker dependency names them.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-image-formats-plugins")
# Qt's own dialogs and buttons in the user's language; the program's texts are built in.
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "qt6-translations-l10n")
set(CPACK_GENERATOR DEB)
include(CPack)
