# `cpack -G DEB` (make package): brelinde_<version>_<arch>.deb from the same install rules as
# `make install`, laid out under /usr, with its library dependencies worked out by dpkg-shlibdeps.
set(BRELINDE_PACKAGE_MAINTAINER "Kaltvor <brelinde@kaltvor.example.com>"
  CACHE STRING "Maintainer field of the Debian package")

file(STRINGS ${CMAKE_CURRENT_LIST_DIR}/changelog BRELINDE_CHANGELOG_TOP LIMIT_COUNT 1)
if(NOT BRELINDE_CHANGELOG_TOP MATCHES "^brelinde \\(${PROJECT_VERSION}\\) ")
  message(FATAL_ERROR "desktop/changelog has no entry for version ${PROJECT_VERSION} at its top")
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME brelinde)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_CONTACT "${BRELINDE_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SECTION x11)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://kaltvor.example.com/")
# xwininfo finds the root window for a hack started with --root outside the daemon; on Wayland Qt's
# platform plugin shows the error boxes and the dialog.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "x11-utils, qt6-wayland, qt6-image-formats-plugins")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "xscreensaver | xsecurelock | swayidle")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "photo screensaver with animated transitions")
# CPack puts the summary first and indents the lines below it.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Brelinde shows 24 built-in photographs one at a time in a shuffled order,
each fitted to the screen on black and brought in by one of 25 animated
transitions chosen in its settings dialog.

It runs as an XScreenSaver hack, as an xsecurelock saver module
(XSECURELOCK_SAVER=saver_brelinde) or on its own, and reads the Windows
screensaver command line.")
include(CPack)
