# The Debian package, built by `cpack -G DEB` in a release tree (`make package`). Its
# dependencies are computed from the program's shared libraries by dpkg-shlibdeps, so the
# package pulls in exactly what the binary links against on the system that built it.
set(CPACK_GENERATOR "DEB")
set(CPACK_PACKAGE_NAME "korvalun")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
# The Debian revision of this packaging of the upstream version: the package is 1.620.1-1, as
# packaging/changelog says, while the program itself reports 1.620.1. With a revision Debian
# treats the package as non-native, whose changelog is changelog.Debian.gz.
set(CPACK_DEBIAN_PACKAGE_RELEASE "1")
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
# The lock's PAM service includes the system's common-auth and common-account, which
# libpam-runtime provides.
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "libenchant-2-2, hunspell-en-us | hunspell-dictionary, libpam-runtime")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "hunspell-de-de, voikko-fi, libenchant-2-voikko")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# The PAM service in /etc is the administrator's to change: an upgrade asks before replacing it.
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA "${PROJECT_SOURCE_DIR}/packaging/conffiles")
# korvalun_<version>-<revision>_<architecture>.deb, the name Debian's own tools give a package.
set(CPACK_DEBIAN_FILE_NAME "DEB-DEFAULT")

# Reproducible: the same commit gives the same bytes. CPack stamps every member of the package
# with SOURCE_DATE_EPOCH; cmake/CPackProjectConfig.cmake sets it, when it is not set already,
# to the time of the source tree's last commit. The compiler's part is in DebianBuildFlags.cmake.
set(CPACK_KORVALUN_SOURCE_DIR "${PROJECT_SOURCE_DIR}")
set(CPACK_PROJECT_CONFIG_FILE "${PROJECT_SOURCE_DIR}/cmake/CPackProjectConfig.cmake")
# The folders that the installation made for the package are 0755, whatever the umask of the
# person packaging: mkdir applies the umask even to CMake's default folder permissions, and a
# package made under umask 077 would install /usr/share/doc/korvalun for root alone.
set(CPACK_PRE_BUILD_SCRIPTS "${PROJECT_SOURCE_DIR}/cmake/CPackFolderModes.cmake")

include(CPack)
