# The Debian package: `cpack -G DEB` in a build folder makes pagolin_VERSION_ARCH.deb of what
# `cmake --install` installs, under /usr, with the libraries it needs found by dpkg-shlibdeps.
set(CPACK_GENERATOR DEB)
# The package takes what was built; whoever makes it builds first (scripts/package, scripts/test).
# Without this, cpack would first bring every target up to date, tests included, which takes
# seconds even when nothing changed.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)
set(CPACK_PACKAGE_NAME pagolin)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The Pagolin developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "reader for e-books and comics")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "The Pagolin developers <pagolin@users.invalid>")
set(CPACK_DEBIAN_PACKAGE_SECTION text)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The summary above is the first line; this is the rest.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Pagolin opens an e-book (EPUB, MOBI and AZW3 without DRM, FB2, comic
archives and plain text), shows its table of contents as a tree and shows
the book page by page, one page or two side by side. It finds text, zooms,
prints, remembers recent books and where each was left, and shows the covers
of books in file managers.")
# The libraries the program links are found by dpkg-shlibdeps; the rest is named here. Qt draws
# the icons and reads SVG covers with the plugins of libqt6svg6, which the program never links.
# The program draws the mathematics of books with the scripts of libjs-mathjax, and the Noto fonts
# show the scripts of the world's languages that the other fonts lack.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libqt6svg6, libjs-mathjax, fonts-noto-core, fonts-noto-cjk")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xdg-utils, qt6-wayland, fonts-dejavu-core")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
