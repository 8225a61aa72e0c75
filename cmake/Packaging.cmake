# A Debian package of whatever `cmake --install` puts in place: `cpack -G DEB` in the build folder.
set(CPACK_PACKAGE_NAME tessarine)
set(CPACK_PACKAGE_VENDOR "Velloran")
set(CPACK_PACKAGE_CONTACT "Tessarine developers <developers@tessarine.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Reader for digital comic books")
set(CPACK_PACKAGE_DESCRIPTION
  "Tessarine reads comic book archives (CBZ, CBR and others) page by page or in spreads,\n fitted or zoomed, with a magnifier, a thumbnail browser and searchable libraries.")
set(CPACK_PACKAGE_HOMEPAGE_URL "https://tessarine.example/")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Image plugins are loaded at run time, so no linker dependency names them.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-image-formats-plugins")
set(CPACK_GENERATOR DEB)
include(CPack)
