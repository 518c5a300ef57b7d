# `cpack -G DEB` in the build folder: one Debian package, qd, of everything `cmake --install`
# puts under the prefix (libraries, headers, CMake and pkg-config files, tools), installed
# under /usr. Only when qd is the top-level project: a project that includes qd packages itself.
if(NOT PROJECT_IS_TOP_LEVEL)
  return()
endif()

set(CPACK_PACKAGE_NAME qd)
set(CPACK_PACKAGE_VENDOR "The qd developers")
set(CPACK_PACKAGE_CONTACT "The qd developers <qd@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Document engine that renders pages to JPEG and PNG files")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION libdevel)
# The shared libraries the programs and libraries load give the package's dependencies
# (dpkg-shlibdeps); the fonts the engine draws with are added by name, since no binary links
# them.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-comic-neue, fonts-liberation2, fonts-dejavu-core")
# What a program built against the package needs: the development files of the libraries
# that qd's headers and static libraries use.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS
  "qt6-base-dev, libjpeg62-turbo-dev, libpng-dev, libfontconfig-dev, pkg-config")
include(CPack)
