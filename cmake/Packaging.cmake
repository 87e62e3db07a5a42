# SPDX-License-Identifier: MIT
# The Debian package, made by CPack from what `cmake --install` puts (see
# resources/linux/CMakeLists.txt). Its dependencies are worked out by
# dpkg-shlibdeps from the program's shared libraries, never listed by hand.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME mp3tidy)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The mp3tidy authors")
set(CPACK_PACKAGE_CONTACT "The mp3tidy authors <mp3tidy@example.org>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Nautilus shows the folder entry "Mit mp3tidy aufräumen" through its
# Python extensions.
set(CPACK_DEBIAN_PACKAGE_SUGGESTS python3-nautilus)
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://mp3tidy.example.org/")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "tidy the names of the MP3 files in a folder
mp3tidy gives the MP3 files of one folder tidy, uniform names: it removes
track numbers, download-site tags and version remarks, puts one separator
between artist and title, sets capitals, and can put a category code and an
artist in front. One window shows the options and the first file's new name;
only 'ok' renames. It can also write copies without ID3 and APE tags.
.
Its window and messages are in German.")
include(CPack)
