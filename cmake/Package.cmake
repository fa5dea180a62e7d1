# cmake --build build --target package: a Debian package of the installed
# tree (under /usr), its dependencies on shared libraries found by
# dpkg-shlibdeps; what the programs load by name at run time is declared by
# hand.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME nivaro)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Nivaro")
set(CPACK_PACKAGE_CONTACT "Nivaro developers <packages@nivaro.org>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "panoramic player and converter for 360-degree camera files")
set(CPACK_PACKAGE_DESCRIPTION
    "Nivaro Player shows the raw photos and videos of qualified 360-degree
fisheye cameras, and any 2:1 equirectangular panorama, as a sphere that is
turned with the mouse; the two lenses are stitched on the graphics card
while the picture is drawn.

Nivaro Converter turns one camera file at a time into an equirectangular
panorama: a photo into a JPEG, a video into an H.264 MP4 with spherical
metadata. nivaro-convert does the same from the command line, for many
files at once.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION video)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://nivaro.org/")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Loaded by name (dlopen), so dpkg-shlibdeps cannot see them: the media
# engine and its plugins, MediaInfo, and Qt's X11 platform plugin.
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "libvlc5, vlc-plugin-base, vlc-plugin-video-output, libmediainfo0v5, qt6-qpa-plugins")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libgl1-mesa-dri")

# The package's copyright and compressed changelog, as Debian policy asks.
set(_nivaro_debian_doc ${CMAKE_BINARY_DIR}/debian-doc)
add_custom_command(
  OUTPUT ${_nivaro_debian_doc}/changelog.gz
  COMMAND ${CMAKE_COMMAND} -E make_directory ${_nivaro_debian_doc}
  COMMAND gzip -9n -c ${CMAKE_SOURCE_DIR}/resources/debian/changelog > ${_nivaro_debian_doc}/changelog.gz
  DEPENDS ${CMAKE_SOURCE_DIR}/resources/debian/changelog
  VERBATIM)
add_custom_target(nivaro_debian_doc ALL DEPENDS ${_nivaro_debian_doc}/changelog.gz)
install(FILES ${CMAKE_SOURCE_DIR}/resources/debian/copyright ${_nivaro_debian_doc}/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/nivaro COMPONENT package)

include(CPack)
