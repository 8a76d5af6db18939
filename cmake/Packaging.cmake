# The Debian package, built by `cpack -G DEB` in a release tree (`make package`). Its
# dependencies are computed from the program's shared libraries by dpkg-shlibdeps, so the
# package pulls in exactly what the binary links against on the system that built it.
set(CPACK_GENERATOR "DEB")
set(CPACK_PACKAGE_NAME "korvalun")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_VENDOR "TALvennock")
set(CPACK_PACKAGE_CONTACT "TALvennock")
# Debian's summary does not repeat the package's name at its start.
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "desktop window for KorvaLUN: substance monitoring, drug checking, harm reduction")
# Lines kept short: package tools show the description as it is written.
string(CONCAT CPACK_PACKAGE_DESCRIPTION
    "KorvaLUN for Linux opens the hosted KorvaLUN service for substance monitoring,\n"
    "drug checking and harm reduction in a desktop window of its own, using the\n"
    "system's WebKitGTK.")
set(CPACK_PACKAGING_INSTALL_PREFIX "/usr")
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_PACKAGE_MAINTAINER "TALvennock")
set(CPACK_DEBIAN_PACKAGE_SECTION "science")
set(CPACK_DEBIAN_PACKAGE_PRIORITY "optional")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The webview checks spelling with Enchant's providers and the dictionaries installed: English
# always, German and Finnish (Voikko) brought along by default and removable.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libenchant-2-2, hunspell-en-us | hunspell-dictionary")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "hunspell-de-de, voikko-fi, libenchant-2-voikko")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# korvalun_<version>_<architecture>.deb, the name Debian's own tools give a package.
set(CPACK_DEBIAN_FILE_NAME "DEB-DEFAULT")

include(CPack)
